#include "QVXCore/Accessibility/ProbeRecords.h"

namespace tavrel {

// Members written under their own names: R required, O left out when absent.
#define R(m) json[#m] = value.m;
#define O(m) Json::setOptional(json, #m, value.m);
#define DR(m) StrictDecode::required(json, #m, value.m);
#define DO(m) StrictDecode::optional(json, #m, value.m);

void to_json(Json::Value& json, const AXApplicationProbe& value) {
    json = Json::Value::object();
    R(trusted) R(appElementAttributeNames) R(attributeErrors) R(windowCountViaAX) R(windowRolesViaAX)
    R(windowCountViaWindowServer) R(onScreenWindowCountViaWindowServer) R(totalWindowCountViaWindowServer)
    O(largestWindowSize) R(logicIsActive) R(logicIsHidden) R(supportsEnhancedUserInterface)
    O(enhancedUserInterfaceEnabled) R(diagnosis)
}
void from_json(const Json::Value& json, AXApplicationProbe& value) {
    DR(trusted) DR(appElementAttributeNames) DR(attributeErrors) DR(windowCountViaAX) DR(windowRolesViaAX)
    DR(windowCountViaWindowServer) DR(onScreenWindowCountViaWindowServer) DR(totalWindowCountViaWindowServer)
    DO(largestWindowSize) DR(logicIsActive) DR(logicIsHidden) DR(supportsEnhancedUserInterface)
    DO(enhancedUserInterfaceEnabled) DR(diagnosis)
}

void to_json(Json::Value& json, const AnchorCandidate& value) {
    json = Json::Value::object();
    R(strategy) R(found) O(role) O(identifier) O(desc) O(path) R(rowCount) O(rowCountPlausible)
    O(rowsHaveNameAndToggle) O(rowsHaveNameAndToggleRatio) O(notInspectorFormRows) O(geometryConsistent)
    O(medianRowHeight) R(fingerprintPassed) R(notes)
}
void from_json(const Json::Value& json, AnchorCandidate& value) {
    DR(strategy) DR(found) DO(role) DO(identifier) DO(desc) DO(path) DR(rowCount) DO(rowCountPlausible)
    DO(rowsHaveNameAndToggle) DO(rowsHaveNameAndToggleRatio) DO(notInspectorFormRows) DO(geometryConsistent)
    DO(medianRowHeight) DR(fingerprintPassed) DR(notes)
}

void to_json(Json::Value& json, const TrackAnchorProbeResult& value) {
    json = Json::Value::object();
    R(candidates) O(acceptedStrategy) O(projectTrackCount) O(visibleRowCount) R(verdict) R(elapsedSeconds)
}
void from_json(const Json::Value& json, TrackAnchorProbeResult& value) {
    DR(candidates) DO(acceptedStrategy) DO(projectTrackCount) DO(visibleRowCount) DR(verdict) DR(elapsedSeconds)
}

void to_json(Json::Value& json, const ScrollTargetInfo& value) {
    json = Json::Value::object();
    R(path) R(role) O(orientation) O(frame) O(value) R(valueSettable) R(attributeNames) R(actions)
}
void from_json(const Json::Value& json, ScrollTargetInfo& value) {
    DR(path) DR(role) DO(orientation) DO(frame) DO(value) DR(valueSettable) DR(attributeNames) DR(actions)
}

void to_json(Json::Value& json, const DisclosureInfo& value) {
    json = Json::Value::object();
    O(trackNumber) O(value) R(valueSettable) R(actions) R(attributeNames)
}
void from_json(const Json::Value& json, DisclosureInfo& value) {
    DO(trackNumber) DO(value) DR(valueSettable) DR(actions) DR(attributeNames)
}

void to_json(Json::Value& json, const ScrollProbeResult& value) {
    json = Json::Value::object();
    O(scrollAreaPath) R(scrollAreaAttributeNames) O(verticalScrollBar) O(horizontalScrollBar) R(trackRowsVisible)
    R(trackNumbersVisible) R(disclosureTriangles) R(verdict)
}
void from_json(const Json::Value& json, ScrollProbeResult& value) {
    DO(scrollAreaPath) DR(scrollAreaAttributeNames) DO(verticalScrollBar) DO(horizontalScrollBar)
    DR(trackRowsVisible) DR(trackNumbersVisible) DR(disclosureTriangles) DR(verdict)
}

void to_json(Json::Value& json, const ScannedTrack& value) {
    json = Json::Value::object();
    R(trackNumber) O(name) O(muted) O(soloed) O(recordEnabled) O(hasFocus) R(observations) R(seenAtScrollValues)
    R(isFolder) O(folderExpanded) O(role) O(confidence) O(suggestedName) O(needsReview) O(suggestionEvidence)
}
void from_json(const Json::Value& json, ScannedTrack& value) {
    DR(trackNumber) DO(name) DO(muted) DO(soloed) DO(recordEnabled) DO(hasFocus) DR(observations)
    DR(seenAtScrollValues) DR(isFolder) DO(folderExpanded) DO(role) DO(confidence) DO(suggestedName)
    DO(needsReview) DO(suggestionEvidence)
}

void to_json(Json::Value& json, const FolderAction& value) {
    json = Json::Value::object();
    O(trackNumber) R(originalValue) R(expanded) R(restored) O(note)
}
void from_json(const Json::Value& json, FolderAction& value) {
    DO(trackNumber) DR(originalValue) DR(expanded) DR(restored) DO(note)
}

void to_json(Json::Value& json, const ScrollTraversalResult& value) {
    json = Json::Value::object();
    R(attempted) R(tracks) R(steps) R(scrollValuesVisited) O(originalScrollValue) O(finalScrollValue)
    R(scrollRestored) R(elapsedSeconds) O(projectTrackCount) R(stoppedReason) R(inconsistencies) R(aborted)
    R(folderActions) R(allFoldersRestored) R(verdict)
}
void from_json(const Json::Value& json, ScrollTraversalResult& value) {
    DR(attempted) DR(tracks) DR(steps) DR(scrollValuesVisited) DO(originalScrollValue) DO(finalScrollValue)
    DR(scrollRestored) DR(elapsedSeconds) DO(projectTrackCount) DR(stoppedReason) DR(inconsistencies) DR(aborted)
    DR(folderActions) DR(allFoldersRestored) DR(verdict)
}

void to_json(Json::Value& json, const OCRObservation& value) {
    json = Json::Value::object();
    O(text) R(confidence) R(box) R(characterCount) R(charClasses)
}
void from_json(const Json::Value& json, OCRObservation& value) {
    DO(text) DR(confidence) DR(box) DR(characterCount) DR(charClasses)
}

void to_json(Json::Value& json, const OCRResult& value) {
    json = Json::Value::object();
    R(observations) R(imageWidth) R(imageHeight) R(elapsedSeconds) R(recognitionLevel) R(languages) O(error)
}
void from_json(const Json::Value& json, OCRResult& value) {
    DR(observations) DR(imageWidth) DR(imageHeight) DR(elapsedSeconds) DR(recognitionLevel) DR(languages) DO(error)
}

#undef R
#undef O
#undef DR
#undef DO

}  // namespace tavrel
