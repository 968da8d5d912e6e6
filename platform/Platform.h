// The table of contents of every operating-system operation the program uses: one header each,
// all of them listed here (tests/unit/PlatformTableTest.cpp checks that none is missing, and
// tests/unit/PlatformRulesTest.cpp compiles the table on both platforms).
//
// Plain C++17, no JUCE types: paths are UTF-8 std::string. platform/windows/ implements each
// operation with the Win32 calls it names; platform/linux/ with the Linux equivalent. Nothing in
// services/ or app/ includes a system header; outside platform/ only the JUCE stand-ins in juce/
// do (their web views and the Windows Imaging Component), and the tests and benchmarks.
#pragma once

#include "platform/AppDataFolder.h"
#include "platform/CodeSignature.h"
#include "platform/CodeSignatureDigest.h"
#include "platform/DownloadsFolder.h"
#include "platform/ElevatedProcess.h"
#include "platform/FileCopy.h"
#include "platform/FileDigest.h"
#include "platform/FileRevealer.h"
#include "platform/HexText.h"
#include "platform/HttpTransfer.h"
#include "platform/InstanceLock.h"
#include "platform/MailLauncher.h"
#include "platform/PathAttributes.h"
#include "platform/PluginFolders.h"
#include "platform/Sha256Stream.h"
#include "platform/SmallFile.h"
#include "platform/UninstallRegistry.h"
#include "platform/UrlLauncher.h"
#include "platform/Utf8.h"
#include "platform/WakeTimer.h"
