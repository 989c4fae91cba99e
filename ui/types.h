#pragma once
// The small value types and constants of the forms runtime: colours in Visual Basic's
// encoding, fonts, twips geometry, and the vb... constants the programs' code is written in.

#include <cstdint>
#include <string>

namespace ui {

// A colour as Visual Basic stores it: red in the low byte, then green, then blue
// (&H00BBGGRR). Values with the top bit set name a system colour (vbButtonFace ...),
// which each backend maps to the desktop's palette.
using Color = std::uint32_t;

constexpr Color RGB(int red, int green, int blue) {
    return static_cast<Color>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int redOf(Color c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr bool isSystemColor(Color c) {
    return (c & 0x80000000u) != 0;
}

constexpr Color vbBlack = 0x000000;
constexpr Color vbWhite = 0xFFFFFF;
constexpr Color vbRed = 0x0000FF;
constexpr Color vbGreen = 0x00FF00;
constexpr Color vbBlue = 0xFF0000;
constexpr Color vbYellow = 0x00FFFF;
constexpr Color vbMagenta = 0xFF00FF;
constexpr Color vbCyan = 0xFFFF00;

constexpr Color vbScrollBars = 0x80000000;
constexpr Color vbDesktop = 0x80000001;
constexpr Color vbActiveTitleBar = 0x80000002;
constexpr Color vbWindowBackground = 0x80000005;
constexpr Color vbWindowFrame = 0x80000006;
constexpr Color vbWindowText = 0x80000008;
constexpr Color vbActiveTitleBarText = 0x80000009;
constexpr Color vbHighlight = 0x8000000D;
constexpr Color vbHighlightText = 0x8000000E;
constexpr Color vbButtonFace = 0x8000000F;
constexpr Color vbButtonShadow = 0x80000010;
constexpr Color vbGrayText = 0x80000011;
constexpr Color vbButtonText = 0x80000012;
constexpr Color vb3DHighlight = 0x80000014;
constexpr Color vbInfoText = 0x80000017;
constexpr Color vbInfoBackground = 0x80000018;

// A control's font. The Windows family names the suite uses ("MS Sans Serif") are
// mapped by the backend to the desktop's own sans-serif family at the same size.
struct Font {
    std::string Name = "MS Sans Serif";
    double Size = 8.25;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const Font&) const = default;
};

// Place and size in twips (1/1440 inch; 15 twips per pixel at 96 dpi), from the top left
// of the container's client area. Twips are fractional, as Visual Basic's Single is.
struct Rect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool operator==(const Rect&) const = default;
};

// Mouse buttons and shift states of MouseDown/MouseUp.
enum : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// KeyDown's KeyCode: Visual Basic's key codes. Letters and digits are their upper-case
// ASCII codes ('A' = 65, '0' = 48).
enum : int {
    vbKeyBack = 8,
    vbKeyTab = 9,
    vbKeyReturn = 13,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyPageUp = 33,
    vbKeyPageDown = 34,
    vbKeyEnd = 35,
    vbKeyHome = 36,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyInsert = 45,
    vbKeyDelete = 46,
    vbKeyF1 = 112,  // F2 .. F12 follow
};

// OLEDropMode: whether a control takes files dropped onto it (OLEDragDrop).
enum : int { vbOLEDropNone = 0, vbOLEDropManual = 1 };

// CheckBox.Value
enum : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

// Form.Show
enum : int { vbModeless = 0, vbModal = 1 };

// QueryUnload's UnloadMode: why a form is being closed.
enum : int {
    vbFormControlMenu = 0,  // the user's close box, Alt+F4, the window menu
    vbFormCode = 1,         // the program's own Unload
    vbAppWindows = 2,       // the session ends (logout, shutdown; SIGTERM/SIGHUP here)
    vbAppTaskManager = 3,   // a task manager closed the program
    vbFormMDIForm = 4,
    vbFormOwner = 5,
};

// Form.WindowState
enum : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

// Form.BorderStyle
enum : int {
    vbBSNone = 0,
    vbFixedSingle = 1,
    vbSizable = 2,
    vbFixedDialog = 3,
    vbFixedToolWindow = 4,
    vbSizableToolWindow = 5,
};

// Form.StartUpPosition
enum : int { vbStartUpManual = 0, vbStartUpOwner = 1, vbStartUpScreen = 2, vbStartUpWindowsDefault = 3 };

// Alignment of labels, check boxes, text boxes.
enum : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };

// BackStyle of labels and shapes; BorderStyle of shapes and lines.
enum : int { vbTransparent = 0, vbOpaque = 1 };
enum : int { vbBSSolid = 1, vbBSDash = 2, vbBSDot = 3 };

// Shape.Shape and Shape.FillStyle
enum : int {
    vbShapeRectangle = 0,
    vbShapeSquare = 1,
    vbShapeOval = 2,
    vbShapeCircle = 3,
    vbShapeRoundedRectangle = 4,
    vbShapeRoundedSquare = 5,
};
enum : int { vbFSSolid = 0, vbFSTransparent = 1 };

// TextBox.ScrollBars
enum : int { vbSBNone = 0, vbHorizontal = 1, vbVertical = 2, vbBoth = 3 };

// CommandButton.Style
enum : int { vbButtonStandard = 0, vbButtonGraphical = 1 };

// MousePointer. vbCustom shows the desktop's pointing hand (the suite's custom cursors
// are all hands over links and flags).
enum : int { vbDefault = 0, vbArrow = 1, vbCrosshair = 2, vbIbeam = 3, vbHourglass = 11, vbCustom = 99 };

}  // namespace ui
