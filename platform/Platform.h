// The table of contents of every operating-system operation the program uses.
//
// Plain C++17, no JUCE types: paths are UTF-8 std::string. platform/windows/ implements each
// operation with the Win32 calls it names; platform/linux/ with the Linux equivalent. Nothing
// outside platform/ includes a system header.
#pragma once

#include "platform/AppDataFolder.h"
#include "platform/CodeSignature.h"
#include "platform/CodeSignatureDigest.h"
#include "platform/DownloadsFolder.h"
#include "platform/ElevatedProcess.h"
#include "platform/FileCopy.h"
#include "platform/FileDigest.h"
#include "platform/FileRevealer.h"
#include "platform/InstanceLock.h"
#include "platform/MailLauncher.h"
#include "platform/PathAttributes.h"
#include "platform/PluginFolders.h"
#include "platform/Sha256Stream.h"
#include "platform/SmallFile.h"
#include "platform/UninstallRegistry.h"
#include "platform/UrlLauncher.h"
