#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include "Platform/Audio/AudioBackends.h"

#include "Platform/Audio/AudioTestFiles.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

#include <sndfile.h>

#include <sys/resource.h>
#include <sys/stat.h>

namespace tavrel::platform {
namespace {

using test::Channels;

// A stereo signal from negative full scale to just below the top of 8-bit
// audio (where clamping would add error), with values that need rounding at
// every depth.
Channels testSignal(int64_t frames) {
    Channels samples(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i) {
        samples[0][i] = 0.8f * std::sin(2 * std::numbers::pi_v<float> * 440.0f * i / 48000.0f);
        samples[1][i] = -1.0f + 1.99f * static_cast<float>(i) / static_cast<float>(frames);
    }
    return samples;
}

float largestDifference(const Channels& a, const Channels& b) {
    float largest = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i) largest = std::max(largest, std::fabs(a[c][i] - b[c][i]));
    return largest;
}

struct RoundTrip {
    AudioFileType type;
    const char* name;
    int bitDepth;
    bool isFloat;
};

class AudioRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(AudioRoundTrip, KeepsFormatAndSamplesWithinHalfAStep) {
    const RoundTrip& trip = GetParam();
    test::TempDir dir;
    const auto path = dir / trip.name;
    const Channels written = testSignal(5000);
    const AudioFormat format = test::pcmFormat(trip.type, trip.bitDepth, trip.isFloat, 2, 44100);
    test::writeAudio(path, format, written);

    auto file = AudioFile::open(path);
    ASSERT_TRUE(file) << file.error().message;
    AudioFormat expected = format;
    // Compressed lossless files state their average bit rate.
    if (trip.type == AudioFileType::flac || trip.type == AudioFileType::m4a) {
        EXPECT_TRUE(file->format().bitRate);
        expected.bitRate = file->format().bitRate;
    }
    EXPECT_EQ(file->format(), expected);
    EXPECT_EQ(file->length(), 5000);

    const Channels read = test::readAudio(path, 777);
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(read[0].size(), 5000u);
    const float step = trip.isFloat ? 0.0f : std::ldexp(1.0f, 1 - trip.bitDepth);
    EXPECT_LE(largestDifference(read, written), step / 2 * 1.0001f);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, AudioRoundTrip,
    testing::Values(RoundTrip{AudioFileType::wav, "w16.wav", 16, false}, RoundTrip{AudioFileType::wav, "w24.wav", 24, false},
                    RoundTrip{AudioFileType::wav, "w32.wav", 32, false}, RoundTrip{AudioFileType::wav, "wf.wav", 32, true},
                    RoundTrip{AudioFileType::wav, "wd.wav", 64, true}, RoundTrip{AudioFileType::aiff, "a16.aif", 16, false},
                    RoundTrip{AudioFileType::aiff, "a24.aif", 24, false}, RoundTrip{AudioFileType::aiff, "a32.aif", 32, false},
                    RoundTrip{AudioFileType::aiff, "af.aif", 32, true}, RoundTrip{AudioFileType::caf, "c16.caf", 16, false},
                    RoundTrip{AudioFileType::caf, "c24.caf", 24, false}, RoundTrip{AudioFileType::caf, "c32.caf", 32, false},
                    RoundTrip{AudioFileType::caf, "cf.caf", 32, true}, RoundTrip{AudioFileType::flac, "f16.flac", 16, false},
                    RoundTrip{AudioFileType::flac, "f24.flac", 24, false}, RoundTrip{AudioFileType::wav, "w8.wav", 8, false},
                    RoundTrip{AudioFileType::aiff, "a8.aif", 8, false}, RoundTrip{AudioFileType::m4a, "l16.m4a", 16, false},
                    RoundTrip{AudioFileType::m4a, "l24.m4a", 24, false}),
    [](const testing::TestParamInfo<RoundTrip>& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// What libsndfile itself gives for the whole file, one array per channel.
Channels sndfileSamples(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_TRUE(file) << path;
    if (!file) return {};
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, interleaved.data(), info.frames), info.frames);
    sf_close(file);
    Channels samples(static_cast<std::size_t>(info.channels));
    for (std::size_t i = 0; i < interleaved.size(); ++i) samples[i % info.channels].push_back(interleaved[i]);
    return samples;
}

TEST(AudioFile, ReadsExactlyWhatLibsndfileConverts) {
    test::TempDir dir;
    // Noise over the whole range and beyond, so every bit and the clamp show.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.2f, 1.2f);
    for (const int channels : {1, 2, 3}) {
        Channels written(static_cast<std::size_t>(channels), std::vector<float>(20011));
        for (auto& channel : written)
            for (float& sample : channel) sample = noise(random);
        for (const RoundTrip& kind : {RoundTrip{AudioFileType::wav, "w16.wav", 16, false}, RoundTrip{AudioFileType::wav, "w24.wav", 24, false},
                                      RoundTrip{AudioFileType::wav, "w32.wav", 32, false}, RoundTrip{AudioFileType::wav, "wf.wav", 32, true},
                                      RoundTrip{AudioFileType::wav, "wd.wav", 64, true}, RoundTrip{AudioFileType::wav, "w8.wav", 8, false},
                                      RoundTrip{AudioFileType::aiff, "a16.aif", 16, false}, RoundTrip{AudioFileType::aiff, "a24.aif", 24, false},
                                      RoundTrip{AudioFileType::aiff, "a32.aif", 32, false}, RoundTrip{AudioFileType::aiff, "af.aif", 32, true},
                                      RoundTrip{AudioFileType::caf, "c24.caf", 24, false}, RoundTrip{AudioFileType::caf, "cf.caf", 32, true},
                                      RoundTrip{AudioFileType::flac, "f24.flac", 24, false}}) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << channels);
            const auto path = dir / kind.name;
            test::writeAudio(path, test::pcmFormat(kind.type, kind.bitDepth, kind.isFloat, channels), written);
            const Channels expected = sndfileSamples(path);
            EXPECT_EQ(test::readAudio(path, 777), expected);

            // From a seek, in blocks larger than the file's rest.
            auto file = AudioFile::open(path);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->seek(19000));
            auto buffer = file->makeBuffer(5000);
            ASSERT_EQ(file->read(*buffer), 1011);
            for (int c = 0; c < channels; ++c)
                EXPECT_TRUE(std::equal(buffer->channel(c), buffer->channel(c) + 1011, expected[c].begin() + 19000));
            EXPECT_EQ(file->read(*buffer), 0);
        }
    }
}

TEST(AudioFileWriter, IntegerSamplesAreClampedNotWrapped) {
    test::TempDir dir;
    const Channels written = {{1.5f, -1.5f, 1.0f, -1.0f, 40.0f, std::nanf(""), INFINITY, -INFINITY}};
    for (const int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        const auto path = dir / ("clamp" + std::to_string(bits) + ".wav");
        test::writeAudio(path, test::pcmFormat(AudioFileType::wav, bits), written);
        const Channels read = test::readAudio(path);
        ASSERT_EQ(read[0].size(), written[0].size());
        const float top = 1.0f - std::ldexp(1.0f, 1 - bits);
        EXPECT_NEAR(read[0][0], top, 1e-6);
        EXPECT_EQ(read[0][1], -1.0f);
        EXPECT_NEAR(read[0][2], top, 1e-6);
        EXPECT_EQ(read[0][3], -1.0f);
        EXPECT_NEAR(read[0][4], top, 1e-6);
        EXPECT_EQ(read[0][5], 0.0f);  // NaN is silence
        EXPECT_NEAR(read[0][6], top, 1e-6);
        EXPECT_EQ(read[0][7], -1.0f);
    }
}

// Integer files are laid out by us, not by libsndfile: every byte, header
// and samples, must still be what libsndfile writes from the rounded
// values, over more than one piece of the write.
TEST(AudioFileWriter, IntegerFilesAreTheBytesLibsndfileWrites) {
    test::TempDir dir;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.1f, 1.1f);
    const int64_t frames = 120011;
    struct Kind {
        AudioFileType type;
        int major;
        const char* extension;
    };
    auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const int channels : {1, 2, 3}) {
        Channels written(static_cast<std::size_t>(channels), std::vector<float>(frames));
        for (auto& channel : written)
            for (float& sample : channel) sample = noise(random);
        // Halves, which round to even, and what cannot be stored.
        written[0][0] = 0.5f / 32768;
        written[0][1] = 1.5f / 32768;
        written[0][2] = -2.5f / 8388608;
        written[0][3] = std::nanf("");
        written[0][4] = INFINITY;
        written[0][5] = -INFINITY;
        for (const Kind kind : {Kind{AudioFileType::wav, SF_FORMAT_WAV, "wav"}, Kind{AudioFileType::aiff, SF_FORMAT_AIFF, "aif"},
                                Kind{AudioFileType::caf, SF_FORMAT_CAF, "caf"}}) {
            for (const int bits : {16, 24, 32}) {
                SCOPED_TRACE(testing::Message() << kind.extension << " " << bits << " " << channels);
                const auto ours = dir / fmt::format("ours{}.{}", bits, kind.extension);
                test::writeAudio(ours, test::pcmFormat(kind.type, bits, false, channels), written);

                const double scale = std::ldexp(1.0, bits - 1);
                std::vector<int> integers(static_cast<std::size_t>(frames * channels));
                for (int64_t i = 0; i < frames; ++i) {
                    for (int c = 0; c < channels; ++c) {
                        float x = written[c][i];
                        x = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
                        const double v = std::clamp(std::nearbyint(x * scale), -scale, scale - 1);
                        integers[i * channels + c] = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(v)) << (32 - bits));
                    }
                }
                const auto theirs = dir / fmt::format("theirs{}.{}", bits, kind.extension);
                SF_INFO info{};
                info.channels = channels;
                info.samplerate = 48000;
                info.format = (kind.type == AudioFileType::wav ? SF_FORMAT_RF64 : kind.major) |
                              (bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32);
                SNDFILE* file = sf_open(theirs.c_str(), SFM_WRITE, &info);
                ASSERT_TRUE(file);
                if (kind.type == AudioFileType::wav) sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
                EXPECT_EQ(sf_writef_int(file, integers.data(), frames), frames);
                sf_close(file);
                const std::string expected = bytesOf(theirs);
                const std::string actual = bytesOf(ours);
                ASSERT_EQ(actual.size(), expected.size());
                EXPECT_TRUE(actual == expected);
            }
        }
    }
}

TEST(AudioFileWriter, FloatFilesKeepSamplesAboveFullScale) {
    test::TempDir dir;
    test::writeAudio(dir / "hot.wav", test::floatWav(), {{1.5f, -2.25f, std::nanf("")}});
    EXPECT_EQ(test::readAudio(dir / "hot.wav"), (Channels{{1.5f, -2.25f, 0.0f}}));
}

TEST(AudioFile, StreamsInBlocksAndSeeks) {
    test::TempDir dir;
    const int64_t frames = 100003;
    Channels written(1, std::vector<float>(frames));
    for (int64_t i = 0; i < frames; ++i) written[0][i] = static_cast<float>(i % 1000) / 1000.0f;
    test::writeAudio(dir / "long.wav", test::floatWav(), written);

    // Blocks that do not divide the length.
    EXPECT_EQ(test::readAudio(dir / "long.wav", 4096), written);

    auto file = AudioFile::open(dir / "long.wav");
    ASSERT_TRUE(file);
    auto buffer = file->makeBuffer(16);
    ASSERT_TRUE(buffer);
    // A request above the capacity reads the capacity.
    ASSERT_EQ(file->read(*buffer, 1000), 16);
    EXPECT_EQ(file->position(), 16);
    ASSERT_TRUE(file->seek(54321));
    ASSERT_EQ(file->read(*buffer, 3), 3);
    EXPECT_EQ(buffer->frameLength(), 3);
    EXPECT_FLOAT_EQ(buffer->channel(0)[0], 0.321f);
    EXPECT_FLOAT_EQ(buffer->channel(0)[2], 0.323f);
    ASSERT_TRUE(file->seek(frames - 2));
    EXPECT_EQ(file->read(*buffer), 2);
    EXPECT_EQ(file->read(*buffer), 0);
    EXPECT_EQ(buffer->frameLength(), 0);
}

TEST(AudioFile, ReadNeedsTheFilesChannelCount) {
    test::TempDir dir;
    test::writeAudio(dir / "st.wav", test::floatWav(2), {{0.1f}, {0.2f}});
    auto file = AudioFile::open(dir / "st.wav");
    ASSERT_TRUE(file);
    auto mono = AudioBuffer::make(1, 8);
    auto read = file->read(*mono, 8);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, AudioError::Kind::unsupported);

    auto writer = AudioFileWriter::create(dir / "out.wav", test::floatWav(2));
    ASSERT_TRUE(writer);
    mono->silence(4);
    EXPECT_FALSE(writer->write(*mono));
}

TEST(AudioFile, UnreadableFilesGiveASentence) {
    test::TempDir dir;
    std::ofstream(dir / "notes.wav") << "not audio at all";
    std::filesystem::create_directories(dir / "folder.wav");
    // Opening a pipe for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.m4a").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    for (const Case& c : {Case{dir / "notes.wav", "format not recognised"}, Case{dir / "gone.wav", "there is no such file"},
                          Case{dir / "gone.m4a", "there is no such file"}, Case{dir / "folder.wav", "it is a folder"},
                          Case{dir / "pipe.wav", "it is not a regular file"},
                          Case{dir / "pipe.m4a", "it is not a regular file"}}) {
        auto file = AudioFile::open(c.path);
        ASSERT_FALSE(file) << c.path;
        EXPECT_EQ(file.error().kind, AudioError::Kind::cannotOpen);
        EXPECT_EQ(file.error().message, "Couldn\u2019t open \u201c" + c.path.filename().string() + "\u201d as audio: " +
                                            c.reason + ".");
    }
}

TEST(AudioFileWriter, RefusesWhatItCannotWrite) {
    test::TempDir dir;
    auto twelveBit = AudioFileWriter::create(dir / "x.wav", test::pcmFormat(AudioFileType::wav, 12));
    ASSERT_FALSE(twelveBit);
    EXPECT_EQ(twelveBit.error().kind, AudioError::Kind::unsupported);
    EXPECT_EQ(twelveBit.error().message, "\u201cx.wav\u201d can\u2019t be written as 12-bit WAV with 1 channel at 48000 Hz.");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));

    EXPECT_FALSE(AudioFileWriter::create(dir / "x.ogg", test::pcmFormat(AudioFileType::other, 16)));
    EXPECT_FALSE(AudioFileWriter::create(dir / "x.flac", test::pcmFormat(AudioFileType::flac, 32, true)));
    EXPECT_FALSE(AudioFileWriter::create(dir / "x.wav", test::pcmFormat(AudioFileType::wav, 16, false, 0)));
    EXPECT_FALSE(AudioFileWriter::create(dir / "x.wav", test::pcmFormat(AudioFileType::wav, 16, false, 1, 44100.5)));

    auto missingFolder = AudioFileWriter::create(dir / "no" / "x.wav", test::floatWav());
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().kind, AudioError::Kind::cannotCreate);
    EXPECT_TRUE(missingFolder.error().message.starts_with("Couldn\u2019t create \u201cx.wav\u201d: ")) << missingFolder.error().message;

    auto writer = AudioFileWriter::create(dir / "y.wav", test::floatWav());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->close());
    auto buffer = AudioBuffer::make(1, 4);
    buffer->silence(4);
    EXPECT_FALSE(writer->write(*buffer));
}

// A file that can grow no further fails its writer, whichever write meets
// the limit: the encoders (FLAC, MP3) write what they hold only later, the
// last of it as the file closes.
TEST(AudioFileWriter, AFileThatCannotGrowFailsTheWriteOrTheClose) {
    struct Case {
        const char* name;
        AudioFormat format;
        int64_t framesBefore;  // written before the limit
        bool writeFails;       // a second after the limit fails at once
    };
    AudioFormat mp3 = test::pcmFormat(AudioFileType::mp3, 0, false, 2);
    mp3.bitRate = 128000;
    const std::vector<Case> cases{
        {"w16.wav", test::pcmFormat(AudioFileType::wav, 16, false, 2), 0, true},
        {"a24.aif", test::pcmFormat(AudioFileType::aiff, 24, false, 2), 0, true},
        {"cf.caf", test::pcmFormat(AudioFileType::caf, 32, true, 2), 0, true},
        {"f16.flac", test::pcmFormat(AudioFileType::flac, 16, false, 2), 0, true},
        {"m.mp3", mp3, 0, true},
        {"held.flac", test::pcmFormat(AudioFileType::flac, 16, false, 2), 3000, false},
        {"held.mp3", mp3, 3000, false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = AudioFileWriter::create(dir / c.name, c.format);
        ASSERT_TRUE(writer) << writer.error().message;
        auto buffer = AudioBuffer::make(2, 48000);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 48000; ++i) buffer->channel(channel)[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        if (c.framesBefore > 0) {
            buffer->setFrameLength(c.framesBefore);
            ASSERT_TRUE(writer->write(*buffer));
        }
        // No byte past the file's present size, as a full disk.
        test::FileSizeLimit limit(static_cast<rlim_t>(std::filesystem::file_size(dir / c.name)));
        if (c.writeFails) {
            buffer->setFrameLength(48000);
            const auto written = writer->write(*buffer);
            EXPECT_FALSE(written) << "a write past the limit reported success";
            if (!written) {
                EXPECT_THAT(written.error().message, testing::HasSubstr("too large"));
            }
        }
        const auto closed = writer->close();
        EXPECT_FALSE(closed) << "a file missing what it was given closed as finished";
        if (!closed) {
            EXPECT_EQ(closed.error().kind, AudioError::Kind::writeFailed);
            EXPECT_THAT(closed.error().message, testing::HasSubstr("too large"));
        }
    }
}

// An M4A's muxer holds what it is given before it writes: the write that
// meets the limit may come late, and the close that follows reports that
// cause, not what the broken muxer says next.
TEST(AudioFileWriter, AnM4AThatCannotGrowReportsTheCauseAtTheClose) {
    AudioFormat aac = test::pcmFormat(AudioFileType::m4a, 0, false, 2);
    aac.bitRate = 256000;
    test::TempDir dir;
    const AudioFormat alac = test::pcmFormat(AudioFileType::m4a, 16, false, 2);
    for (const auto& [name, format] : {std::pair{"a.m4a", aac}, std::pair{"l16.m4a", alac}}) {
        SCOPED_TRACE(name);
        auto writer = AudioFileWriter::create(dir / name, format);
        ASSERT_TRUE(writer) << writer.error().message;
        auto buffer = AudioBuffer::make(2, 48000);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 48000; ++i) buffer->channel(channel)[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        test::FileSizeLimit limit(static_cast<rlim_t>(std::filesystem::file_size(dir / name)));
        AudioResult<void> written;
        buffer->setFrameLength(48000);
        for (int second = 0; second < 20 && written; ++second) written = writer->write(*buffer);
        ASSERT_FALSE(written) << "twenty seconds past the limit were taken";
        EXPECT_THAT(written.error().message, testing::HasSubstr("too large"));
        const auto closed = writer->close();
        ASSERT_FALSE(closed);
        EXPECT_EQ(closed.error().kind, written.error().kind);
        EXPECT_EQ(closed.error().message, written.error().message);
    }
}

// AIFF states its sizes in 32 bits: past them the sizes would wrap and the
// file read back as a fraction of itself, so the write that would go past
// fails and what came before stays whole. (The limit is lowered here.)
TEST(AudioFileWriter, AnAIFFStopsAtWhatItsSizesCanState) {
    struct Limit {
        Limit() { detail::setAIFFSoundBytesForTests(4000); }
        ~Limit() { detail::setAIFFSoundBytesForTests(std::nullopt); }
    } limit;
    test::TempDir dir;
    auto buffer = AudioBuffer::make(2, 600);
    buffer->silence(600);
    for (const char* name : {"a.aif", "a.wav", "a.caf"}) {
        SCOPED_TRACE(name);
        const auto format = test::pcmFormat(*fileTypeForPath(name), 16, false, 2);
        auto writer = AudioFileWriter::create(dir / name, format);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(*buffer));
        const auto second = writer->write(*buffer);
        ASSERT_TRUE(writer->close());
        if (std::string_view(name) == "a.aif") {
            ASSERT_FALSE(second);
            EXPECT_EQ(second.error().message, "Couldn\u2019t write \u201ca.aif\u201d: an AIFF file holds at most 4 GB of audio.");
            EXPECT_EQ(writer->length(), 600);
            EXPECT_EQ(AudioFile::open(dir / name)->length(), 600);
        } else {
            EXPECT_TRUE(second);
            EXPECT_EQ(AudioFile::open(dir / name)->length(), 1200);
        }
    }
}

// A second of a 1 kHz tone, stereo, at 48 kHz.
Channels tone() {
    Channels samples(2, std::vector<float>(48000));
    for (int i = 0; i < 48000; ++i) {
        samples[0][i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 1000.0f * i / 48000.0f);
        samples[1][i] = samples[0][i];
    }
    return samples;
}

TEST(AudioFileWriter, M4AIsWrittenAsAACAndReadBack) {
    test::TempDir dir;
    AudioFormat format;
    format.fileType = AudioFileType::m4a;
    format.bitDepth = 0;
    format.bitRate = 128000;
    test::writeAudio(dir / "tone.m4a", format, tone());

    auto file = AudioFile::open(dir / "tone.m4a");
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(file->format().fileType, AudioFileType::m4a);
    EXPECT_EQ(file->channels(), 2);
    EXPECT_EQ(file->sampleRate(), 48000);
    // The encoder's priming and padding are not part of the length.
    EXPECT_EQ(file->length(), 48000);
    ASSERT_TRUE(file->format().bitRate);
    EXPECT_NEAR(*file->format().bitRate, 128000, 12800);

    const Channels first = test::readAudio(dir / "tone.m4a");
    ASSERT_EQ(static_cast<int64_t>(first[0].size()), file->length());
    // Priming is skipped, so the tone lines up with what was written.
    const Channels written = tone();
    double error = 0, energy = 0;
    for (int i = 2000; i < 40000; ++i) {
        error += std::pow(first[0][i] - written[0][i], 2);
        energy += std::pow(written[0][i], 2);
    }
    EXPECT_LT(error / energy, 0.01);

    // Seeking back decodes from the start again and lands on the same samples.
    auto buffer = file->makeBuffer(100);
    ASSERT_TRUE(file->seek(30000));
    ASSERT_EQ(file->read(*buffer), 100);
    ASSERT_TRUE(file->seek(12345));
    ASSERT_EQ(file->read(*buffer), 100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(buffer->channel(1)[i], first[1][12345 + i]);
}

// A stereo signal on 16-bit steps, one channel jumping across the whole
// range and the other a tone, so anything but a lossless round trip shows.
Channels steps(int64_t frames) {
    Channels samples(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i) {
        samples[0][i] = static_cast<float>((i * 7919) % 65536 - 32768) / 32768.0f;
        samples[1][i] = std::round(16384 * std::sin(2 * std::numbers::pi * 440.0 * i / 48000.0)) / 32768.0f;
    }
    return samples;
}

TEST(AudioFileWriter, M4ALengthsAreExactInFrames) {
    test::TempDir dir;
    AudioFormat aac;
    aac.fileType = AudioFileType::m4a;
    aac.bitDepth = 0;
    aac.bitRate = 128000;
    const AudioFormat alac = test::pcmFormat(AudioFileType::m4a, 16, false, 2);
    // Lengths that are no whole number of milliseconds or encoder frames.
    for (const int64_t frames : {144123, 96013, 1025, 1}) {
        for (const AudioFormat& format : {aac, alac}) {
            SCOPED_TRACE(testing::Message() << frames << (format.bitDepth ? " ALAC" : " AAC"));
            const auto path = dir / (std::to_string(frames) + (format.bitDepth ? "l.m4a" : "a.m4a"));
            test::writeAudio(path, format, steps(frames));
            auto file = AudioFile::open(path);
            ASSERT_TRUE(file) << file.error().message;
            EXPECT_EQ(file->length(), frames);
            EXPECT_EQ(static_cast<int64_t>(test::readAudio(path, 1000)[0].size()), frames);
        }
    }
}

TEST(AudioFileWriter, ALACStaysLosslessWhenRewrittenInItsOwnFormat) {
    test::TempDir dir;
    const Channels written = steps(50000);
    test::writeAudio(dir / "stem.m4a", test::pcmFormat(AudioFileType::m4a, 16, false, 2), written);

    // A copy through a writer that keeps the source's format, as the stem
    // operations make.
    {
        auto source = AudioFile::open(dir / "stem.m4a");
        ASSERT_TRUE(source) << source.error().message;
        EXPECT_FALSE(source->format().isLossy());
        auto writer = AudioFileWriter::create(dir / "copy.m4a", source->format());
        ASSERT_TRUE(writer) << writer.error().message;
        auto buffer = source->makeBuffer(4096);
        while (true) {
            auto got = source->read(*buffer);
            ASSERT_TRUE(got);
            if (*got == 0) break;
            ASSERT_TRUE(writer->write(*buffer));
        }
        ASSERT_TRUE(writer->close());
    }
    auto copy = AudioFile::open(dir / "copy.m4a");
    ASSERT_TRUE(copy) << copy.error().message;
    EXPECT_EQ(copy->format().fileType, AudioFileType::m4a);
    EXPECT_EQ(copy->format().bitDepth, 16);
    EXPECT_EQ(test::readAudio(dir / "copy.m4a"), written);
}

TEST(AudioFileWriter, M4AFormatsThatCannotBeWritten) {
    test::TempDir dir;
    EXPECT_FALSE(AudioFileWriter::create(dir / "f.m4a", test::pcmFormat(AudioFileType::m4a, 32, true)));
    EXPECT_FALSE(AudioFileWriter::create(dir / "w.m4a", test::pcmFormat(AudioFileType::m4a, 20)));
    EXPECT_FALSE(AudioFileWriter::create(dir / "e.m4a", test::pcmFormat(AudioFileType::m4a, 8)));
    EXPECT_FALSE(std::filesystem::exists(dir / "f.m4a"));
}

TEST(AudioFileWriter, MP3KeepsItsBitRate) {
    test::TempDir dir;
    AudioFormat format;
    format.fileType = AudioFileType::mp3;
    format.bitDepth = 0;
    format.bitRate = 192000;
    test::writeAudio(dir / "tone.mp3", format, tone());
    auto file = AudioFile::open(dir / "tone.mp3");
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(file->format().fileType, AudioFileType::mp3);
    EXPECT_EQ(file->format().bitRate, 192000);
    EXPECT_NEAR(static_cast<double>(file->length()), 48000, 1152);
}

TEST(AudioFile, FLACStatesAnAverageBitRate) {
    test::TempDir dir;
    test::writeAudio(dir / "tone.flac", test::pcmFormat(AudioFileType::flac, 16, false, 2), tone());
    auto file = AudioFile::open(dir / "tone.flac");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->format().bitRate);
    // A pure tone packs well below the 1,536 kbit/s of the plain samples.
    EXPECT_GT(*file->format().bitRate, 10000);
    EXPECT_LT(*file->format().bitRate, 1536000);
}

TEST(AudioBuffer, IsNotMadeForImpossibleSizes) {
    EXPECT_FALSE(AudioBuffer::make(0, 10));
    EXPECT_FALSE(AudioBuffer::make(2, 0));
    EXPECT_FALSE(AudioBuffer::make(2, int64_t(1) << 40));
    auto buffer = AudioBuffer::make(2, 10);
    ASSERT_TRUE(buffer);
    buffer->channel(1)[3] = 0.5f;
    buffer->silence(20);
    EXPECT_EQ(buffer->frameLength(), 10);
    EXPECT_EQ(buffer->channel(1)[3], 0.0f);
}

TEST(AudioFormat, FileTypeFromName) {
    EXPECT_EQ(fileTypeForPath("a/B.AIFF"), AudioFileType::aiff);
    EXPECT_EQ(fileTypeForPath("b.aif"), AudioFileType::aiff);
    EXPECT_EQ(fileTypeForPath("c.M4A"), AudioFileType::m4a);
    EXPECT_EQ(fileTypeForPath("d.txt"), std::nullopt);
    EXPECT_EQ(fileTypeForPath("wav"), std::nullopt);
}

}  // namespace
}  // namespace tavrel::platform
