// Service replies and links read back from outside: card links, stored
// shares, delivery records, search matches, short-link boxes and content
// ranges.
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Sharing/Delivery.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace tavrel;
    (void)DeliveryLink::door(DeliveryLink::page() + "#" + base64URL(text));
    (void)DeliveryLink::door(text);
    (void)ShareRecipients::parse(text);
    (void)ShortLink::open(text, "AAAAAAAAAAAAAAAAAAAAAA");
    (void)GoogleDriveClient::contentRangeTotal(text);
    if (auto json = Json::parse(text)) {
        if (auto share = CloudShare::fromJSON(*json)) {
            (void)CloudShare::fromJSON(share->toJSON());
            (void)ShortLink::link(*share);
            (void)shortLinkCode(*share);
        }
        for (auto form : {Delivery::DateForm::referenceSeconds, Delivery::DateForm::iso8601})
            if (auto delivery = Delivery::fromJSON(*json, form)) {
                auto again = Delivery::fromJSON(delivery->toJSON(form), form);
                fuzz::check(again && again->files == delivery->files && again->id == delivery->id);
            }
        (void)Delivery::listFromJSON(*json);
        (void)DropboxClient::projectFromMatch(*json);
    }
    return 0;
}
