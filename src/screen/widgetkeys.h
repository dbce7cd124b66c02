#pragma once

#include <QString>

// The store keys that more than one screen widget uses, and the screen editor's rows that edit
// them: one text per key, so a widget and its editor row cannot drift apart. A file takes the
// keys it needs with `using widgetkeys::kText;`; a key only one widget knows stays in its file.
namespace widgetkeys {
// Every widget (WidgetBase)
inline const QString kId = QStringLiteral("id");
inline const QString kGroup = QStringLiteral("group");
inline const QString kCss = QStringLiteral("css");
inline const QString kBlockKeyEvents = QStringLiteral("blockKeyEvents");
inline const QString kHPolicy = QStringLiteral("horizontal size policy");
inline const QString kVPolicy = QStringLiteral("vertical size policy");
inline const QString kMinWidth = QStringLiteral("minimum width");
inline const QString kMinHeight = QStringLiteral("minimum height");
inline const QString kLeftMargin = QStringLiteral("left margin");
inline const QString kRightMargin = QStringLiteral("right margin");
inline const QString kTopMargin = QStringLiteral("top margin");
inline const QString kBottomMargin = QStringLiteral("bottom margin");

// Text and how it shows
inline const QString kText = QStringLiteral("text");
inline const QString kDisplayFormat = QStringLiteral("display format");
inline const QString kFont = QStringLiteral("font");
inline const QString kHAlign = QStringLiteral("horizontal alignment");
inline const QString kVAlign = QStringLiteral("vertical alignment");
inline const QString kColor = QStringLiteral("color");
inline const QString kReadOnly = QStringLiteral("read only");
inline const QString kTextVisible = QStringLiteral("text visible");
inline const QString kTitle = QStringLiteral("title");
// The horizontal and the vertical bits of a Qt::Alignment stored under kHAlign and kVAlign.
constexpr int kHMask = 0x1f;
constexpr int kVMask = 0x1e0;

// Values and ranges (sliders, dials, progress bars, check boxes, IO controls)
inline const QString kValue = QStringLiteral("value");
inline const QString kMinimum = QStringLiteral("minimum");
inline const QString kMaximum = QStringLiteral("maximum");
inline const QString kSingleStep = QStringLiteral("single step");
inline const QString kPageStep = QStringLiteral("page step");
inline const QString kOrientation = QStringLiteral("orientation");
inline const QString kInvertedAppearance = QStringLiteral("inverted appearance");
inline const QString kInvertedControls = QStringLiteral("inverted controls");
inline const QString kNotchTarget = QStringLiteral("notch target");
inline const QString kNotchesVisible = QStringLiteral("notches visible");
inline const QString kWrapping = QStringLiteral("wrapping");
inline const QString kCheckboxState = QStringLiteral("checkbox state");
inline const QString kClickable = QStringLiteral("clickable");
inline const QString kLedState = QStringLiteral("LED state");

// Events a widget sends to its output bindings
inline const QString kValueChanged = QStringLiteral("valueChanged");
inline const QString kStateChanged = QStringLiteral("stateChanged");
inline const QString kReturnPressed = QStringLiteral("returnPressed");

// Frames and containers
inline const QString kShape = QStringLiteral("shape");
inline const QString kShadow = QStringLiteral("shadow");
inline const QString kLineWidth = QStringLiteral("line width");
inline const QString kMidLineWidth = QStringLiteral("mid line width");
inline const QString kLayoutType = QStringLiteral("layout type");
} // namespace widgetkeys
