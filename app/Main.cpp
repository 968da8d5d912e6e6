/*
 * Starts the JUCE application, with VantoPlugDockApp as its application class.
 */
#include "app/VantoPlugDockApp.h"

START_JUCE_APPLICATION (VantoPlugDockApp)
