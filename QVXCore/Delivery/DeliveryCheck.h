#pragma once

#include "QVXCore/Delivery/DeliveryAudit.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Master/Loudness.h"
#include "QVXCore/StemExport/StemFile.h"

#include <optional>
#include <string>
#include <string_view>

// The rows of DeliveryTarget::checkDelivery that judge one mix file, made
// from measured values.
namespace tavrel::DeliveryCheck {

// 32-bit float for floating point or 32 bits, 24-bit for 24, else 16-bit.
DeliverySpec::BitDepth depthClass(const StemFile& file);
// "32-bit float", "24-bit" or "16-bit", by the same rule.
std::string depthText(const StemFile& file);

// "The mix peaks at -3 dBFS or lower"; none without a sample-peak ask.
std::optional<StemCheck> samplePeakRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                       const LoudnessReading& reading);
// "True peak at -1 dBTP or lower", with the louder limit above -14 LUFS;
// none without a true-peak ask.
std::optional<StemCheck> truePeakRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                     const LoudnessReading& reading);
// "1 s of silence at each end"; none without the ask.
std::optional<StemCheck> silentEndsRow(const DeliveryTarget::Asks& asks, std::string_view fileName,
                                       const DeliveryAudit::Ends& ends);
// "No clipping once encoded to AAC (Apple's check)"; a probe that failed is
// none.
StemCheck aacRow(std::string_view fileName, const std::optional<DeliveryAudit::AACResult>& probe);

}  // namespace tavrel::DeliveryCheck
