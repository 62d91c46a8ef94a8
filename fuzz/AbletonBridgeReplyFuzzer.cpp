// Lines from the control-surface script inside Live: any line read as a reply
// and its result as every typed command reads it gives a value or a failure,
// never a crash.

#include "FuzzCheck.h"
#include "QVXCore/Live/AbletonBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    using Bridge = tavrel::AbletonBridge;
    using Replies = Bridge::Replies;

    auto reply = Replies::line(tavrel::fuzz::text(data, size));
    if (!reply) {
        check(reply.error().kind == Bridge::Failure::Case::malformed);
        return 0;
    }
    (void)Replies::result(*reply, 7);
    const auto id = Bridge::integerField("id", *reply);
    if (!id) return 0;  // the handshake's lines carry none
    auto result = Replies::result(std::move(*reply), *id);
    if (!result) {
        check(result.error().kind == Bridge::Failure::Case::live);
        return 0;
    }
    const tavrel::Json::Value& value = *result;

    (void)Replies::tracks(value);
    (void)Replies::colorReport(value);
    (void)Replies::renamed(value);
    (void)Replies::soloed(value);
    (void)Replies::sendLevels(value);
    (void)Replies::clips(value);
    (void)Replies::arrangementCopy(value);
    (void)Replies::undone(value);
    if (const auto song = Replies::song(value)) check(song->beatsPerBar() > 0);
    (void)Replies::music(value);
    (void)Replies::selectedClip(value);
    (void)Replies::loopChange(value);
    (void)Replies::devices(value);
    (void)Replies::choices(value);
    (void)Replies::choiceChange(value);
    (void)Replies::sweep(value);
    return 0;
}
