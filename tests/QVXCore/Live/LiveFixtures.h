#pragma once

#include "Platform/System/FileWriting.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel::test {

// 31 = gzip wrapping, 15 = zlib, -15 = raw deflate.
inline std::string deflated(std::string_view data, int windowBits = 31) {
    auto out = platform::deflated(data, windowBits);
    if (!out) throw std::runtime_error("deflate");
    return std::move(*out);
}

inline std::string gzipped(std::string_view data) { return deflated(data, 31); }

// A document under a root Ableton element (Live 12 style attributes).
inline std::string liveDocument(std::string_view inside,
                                std::string_view rootAttributes =
                                    R"(MajorVersion="5" MinorVersion="12.0_12049" Creator="Ableton Live 12.0.25")") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton ") + std::string(rootAttributes) +
           ">\n" + std::string(inside) + "\n</Ableton>\n";
}

// A set inside LiveSet: `tracks` under Tracks, `after` beside Tracks.
inline std::string liveSet(std::string_view tracks, std::string_view after = "") {
    return liveDocument(std::string("<LiveSet><Tracks>") + std::string(tracks) + "</Tracks>" + std::string(after) +
                        "</LiveSet>");
}

// A small but complete set the way Live lays one out: a group holding an
// audio track that uses one file twice, a MIDI track with a VST plug-in, an
// audio track with a pack sample, a return track, the main track with the
// tempo, a sample on the main track, and the scale.
inline constexpr std::string_view fixtureSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ableton MajorVersion="5" MinorVersion="11.0_11300" SchemaChangeCount="3" Creator="Ableton Live 11.3.13" Revision="5ac24cad7c51ea0671d49e6b4885371f15b57c1e">
	<LiveSet>
		<NextPointeeId Value="23000" />
		<OverwriteProtectionNumber Value="2819" />
		<LomId Value="0" />
		<Tracks>
			<GroupTrack Id="14">
				<LomId Value="0" />
				<Name>
					<EffectiveName Value="Drums" />
					<UserName Value="Drums" />
					<Annotation Value="" />
				</Name>
				<Color Value="69" />
				<TrackGroupId Value="-1" />
				<TrackUnfolded Value="true" />
				<DeviceChain>
					<Mixer>
						<Tempo>
							<Manual Value="99" />
						</Tempo>
					</Mixer>
				</DeviceChain>
			</GroupTrack>
			<AudioTrack Id="15">
				<Name>
					<EffectiveName Value="1-Kick Loop" />
					<UserName Value="" />
				</Name>
				<Color Value="12" />
				<TrackGroupId Value="14" />
				<TrackUnfolded Value="false" />
				<DeviceChain>
					<MainSequencer>
						<ClipSlotList />
						<Sample>
							<ArrangerAutomation>
								<Events>
									<AudioClip Id="0" Time="0">
										<SampleRef>
											<FileRef>
												<RelativePathType Value="3" />
												<RelativePath Value="Samples/Imported/Kick 01.wav" />
												<Path Value="/Users/ana/Music/Tune Project/Samples/Imported/Kick 01.wav" />
												<Type Value="1" />
												<LivePackName Value="" />
												<LivePackId Value="" />
												<OriginalFileSize Value="264644" />
												<OriginalCrc Value="48813" />
											</FileRef>
											<LastModDate Value="1700000000" />
										</SampleRef>
									</AudioClip>
									<AudioClip Id="1" Time="16">
										<SampleRef>
											<FileRef>
												<RelativePathType Value="3" />
												<RelativePath Value="Samples/Imported/Kick 01.wav" />
												<Path Value="/Users/ana/Music/Tune Project/Samples/Imported/Kick 01.wav" />
												<Type Value="1" />
												<LivePackName Value="" />
												<LivePackId Value="" />
												<OriginalFileSize Value="264644" />
												<OriginalCrc Value="48813" />
											</FileRef>
										</SampleRef>
									</AudioClip>
								</Events>
							</ArrangerAutomation>
						</Sample>
					</MainSequencer>
				</DeviceChain>
			</AudioTrack>
			<MidiTrack Id="16">
				<Name>
					<EffectiveName Value="Lead Synth" />
					<UserName Value="Lead Synth" />
				</Name>
				<Color Value="20" />
				<TrackGroupId Value="-1" />
				<DeviceChain>
					<DeviceChain>
						<Devices>
							<PluginDevice Id="0">
								<PluginDesc>
									<VstPluginInfo Id="0">
										<WinPosX Value="26" />
										<Path Value="/Library/Audio/Plug-Ins/VST/Serum.vst" />
										<PlugName Value="Serum" />
										<UniqueId Value="1483109208" />
									</VstPluginInfo>
								</PluginDesc>
							</PluginDevice>
							<PluginDevice Id="1">
								<PluginDesc>
									<Vst3PluginInfo Id="0">
										<Name Value="Pro-Q 3" />
										<IsPlaceholderDevice Value="true" />
									</Vst3PluginInfo>
								</PluginDesc>
							</PluginDevice>
						</Devices>
					</DeviceChain>
				</DeviceChain>
			</MidiTrack>
			<AudioTrack Id="17">
				<Name>
					<EffectiveName Value="Vox Chop" />
					<UserName Value="Vox Chop" />
				</Name>
				<Color Value="7" />
				<TrackGroupId Value="-1" />
				<DeviceChain>
					<MainSequencer>
						<Sample>
							<ArrangerAutomation>
								<Events>
									<AudioClip Id="0" Time="0">
										<SampleRef>
											<FileRef>
												<RelativePathType Value="6" />
												<RelativePath Value="Vocals/Chop 120.wav" />
												<Path Value="/Users/ana/Music/Ableton/Factory Packs/Vocal Chops/Vocals/Chop 120.wav" />
												<LivePackName Value="Vocal Chops" />
												<LivePackId Value="www.ableton.com/123" />
												<OriginalFileSize Value="1048576" />
												<OriginalCrc Value="0" />
											</FileRef>
										</SampleRef>
									</AudioClip>
								</Events>
							</ArrangerAutomation>
						</Sample>
					</MainSequencer>
				</DeviceChain>
			</AudioTrack>
			<ReturnTrack Id="2">
				<Name>
					<EffectiveName Value="A-Reverb" />
					<UserName Value="" />
				</Name>
				<Color Value="18" />
				<TrackGroupId Value="-1" />
			</ReturnTrack>
		</Tracks>
		<MainTrack>
			<Name>
				<EffectiveName Value="Main" />
			</Name>
			<DeviceChain>
				<Mixer>
					<Tempo>
						<LomId Value="0" />
						<Manual Value="124.5" />
					</Tempo>
				</Mixer>
				<DeviceChain>
					<Devices>
						<PluginDevice Id="0">
							<PluginDesc>
								<AuPluginInfo Id="0">
									<Name Value="Ozone 9" />
								</AuPluginInfo>
							</PluginDesc>
						</PluginDevice>
						<Simpler Id="1">
							<Player>
								<MultiSampleMap>
									<SampleParts>
										<MultiSamplePart Id="0">
											<SampleRef>
												<FileRef>
													<RelativePath Value="Samples/Noise.aif" />
													<Path Value="/Users/ana/Music/Tune Project/Samples/Noise.aif" />
													<OriginalFileSize Value="512" />
												</FileRef>
											</SampleRef>
										</MultiSamplePart>
									</SampleParts>
								</MultiSampleMap>
							</Player>
						</Simpler>
					</Devices>
				</DeviceChain>
			</DeviceChain>
		</MainTrack>
		<ScaleInformation>
			<RootNote Value="9" />
			<Name Value="Minor" />
		</ScaleInformation>
	</LiveSet>
</Ableton>
)";

}  // namespace tavrel::test

#include "QVXCore/Live/AbletonSetReader.h"

#include <ostream>

namespace tavrel::AbletonSetReader {
// Readable failures in test output.
inline void PrintTo(const Failure& failure, std::ostream* out) {
    constexpr const char* names[] = {"badXML", "unreadable", "notASet"};
    *out << names[static_cast<int>(failure.kind)];
    if (!failure.message.empty()) *out << "(" << failure.message << ")";
}
}  // namespace tavrel::AbletonSetReader
