/*
 * Feeds platform::Sha256Stream in pieces: with no input, with "abc" split into two updates, and
 * after the stream has finished.
 */
#include "platform/Sha256Stream.h"

#include <gtest/gtest.h>

TEST (Win32Sha256Stream, HashesInPieces)
{
    platform::Sha256Stream empty;
    EXPECT_TRUE (empty.finishHex() == "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855") << "no bytes";

    platform::Sha256Stream abc;
    EXPECT_TRUE (abc.update ("a", 1) && abc.update ("bc", 2)) << "bytes are added";
    EXPECT_TRUE (abc.finishHex() == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << "\"abc\" in two pieces";
    // Once finishHex has been called, update answers false and a second finishHex answers an empty
    // string.
    EXPECT_TRUE (! abc.update ("x", 1) && abc.finishHex().empty()) << "a finished stream takes nothing more";
}
