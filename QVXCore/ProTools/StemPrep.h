#pragma once

// Preparation of stems received from others: finding them, reading tempo
// from names, words and groups, names and roles, group folders and the
// session plan.
#include "QVXCore/ProTools/StemGroups.h"
#include "QVXCore/ProTools/StemNames.h"
#include "QVXCore/ProTools/StemPrepFolders.h"
#include "QVXCore/ProTools/StemPrepItem.h"
#include "QVXCore/ProTools/StemPrepItems.h"
#include "QVXCore/ProTools/StemPrepOptions.h"
#include "QVXCore/ProTools/StemWords.h"
