// Numbers of the resources the saver carries in its program file. The C++ code, the resource
// scripts (the build writes them and includes this file) and the tools that look into a
// built saver all name them through these, so the numbers are plain macros the resource
// compiler reads too.
#pragma once

// "MEDIADATA" resources.
#define VORN_RESOURCE_UI_ARCHIVE 134    // CustomData.rar2: the user-interface pictures
#define VORN_RESOURCE_SCENE_ARCHIVE 227 // Media.rar2: the scene and its media
#define VORN_RESOURCE_STRINGS 229       // the user-interface strings, neutral and Russian
#define VORN_RESOURCE_DEFAULTS 239      // the settings' defaults, neutral and Russian

// The "BASS" resource: the audio library, written out and loaded at start-up.
#define VORN_RESOURCE_AUDIO_LIBRARY 108
