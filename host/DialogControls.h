// Numbers of the settings dialog, the About dialog and their controls. The resource script
// (host/Dialogs.rc), the dialog code and the tests that drive the dialogs from outside all
// name controls through these, so the numbers are plain macros the resource compiler reads.
#pragma once

#define VORN_DIALOG_ABOUT 106
#define VORN_DIALOG_SETTINGS 113

// Settings dialog. The OK and Cancel buttons are the system's 1 and 2.
#define VORN_CTL_MODE_BOX 1016
#define VORN_CTL_USE_DESKTOP 11012
#define VORN_CTL_MODE_LIST 1011
#define VORN_CTL_SOUND_BOX 11017
#define VORN_CTL_MUSIC 1021
#define VORN_CTL_SFX 11022
#define VORN_CTL_VOLUME_LABEL 11023
#define VORN_CTL_VOLUME 1020
#define VORN_CTL_GRAPHICS_BOX 21018
#define VORN_CTL_GAMMA_LABEL 11106
#define VORN_CTL_GAMMA 1046
#define VORN_CTL_GAMMA_PERCENT 11118
#define VORN_CTL_FILM_BOX 1026
#define VORN_CTL_WIDESCREEN 11025
#define VORN_CTL_FILM_LABEL 11026
#define VORN_CTL_FILM_POWER 1023
#define VORN_CTL_FILM_PICTURE 1036
#define VORN_CTL_LOAD_PHOTO 1039
#define VORN_CTL_MISC_BOX 11019
#define VORN_CTL_SHOW_FPS 1044
#define VORN_CTL_EXIT_ON_MOUSE 1045
#define VORN_CTL_SHOW_TIME 1119
#define VORN_CTL_12_HOUR 1111
#define VORN_CTL_24_HOUR 1112
#define VORN_CTL_PRODUCTS_BOX 1022
#define VORN_CTL_PRODUCTS 1025
#define VORN_CTL_VISIT 1061
#define VORN_CTL_ABOUT 1062
#define VORN_CTL_RESTORE_DEFAULTS 1063

// About dialog: the logo and eight lines of text, 1040 to 1047.
#define VORN_CTL_LOGO 1037
#define VORN_CTL_ABOUT_LINE_FIRST 1040
#define VORN_CTL_ABOUT_LINE_COUNT 8
