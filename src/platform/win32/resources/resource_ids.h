// Resource and control ids shared by the resource script and the code that
// uses them (plain defines: the resource compiler reads this file too).
#pragma once

#define kSettingsIcon 101
#define kSettingsDialog 128
#define kResolutionBox 1001
#define kFullscreenBox 1002
#define kPictureControl 1003
#define kDialogPicture 1004
