// The main window's layout: one table, one row per control, in the order the
// controls are created. Places count from the container's client area.
#include "app/Layout.h"

#include <QCoreApplication>
#include <QtGlobal>

// Q_INIT_RESOURCE works only outside a namespace.
static void loadResources()
{
    // The ":/" paths in mainWindowSpec are looked up in Qt's resource system, and this registers
    // the resource collection named resources with it. createMainForm calls it before building the
    // form so that those paths can resolve when the icon and pointer are loaded.
    Q_INIT_RESOURCE(resources);
}

namespace sg::app {

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using enum ui::ControlFlag;

// The ArrowPointer flag held as a 32-bit value. Rows combine it with the other ControlFlag values
// in the same | chains, for example Visible | TabStop | kArrow on the buttons of 分组框3.
constexpr std::uint32_t kArrow = ArrowPointer;
// The text colour of the file list 列表框1, a blue that stands out against that list's black
// background.
constexpr ui::Colour kListText = ui::rgb(0, 96, 192);
// The layout's texts are written in simplified Chinese and translated in
// this context when the form shows them.
constexpr const char* kTextContext = "Window";

// Builds a new table on every call; mainWindowControls keeps the only copy it uses. A row gives
// the control's name, kind, container (empty for the window itself), place and size in that
// container's client area, and flags. A row may name a container defined further down: 简单超文本框1
// sits in 分组框3, which is the next row. Texts wrapped in QT_TRANSLATE_NOOP are marked in the
// "Window" context, the same as kTextContext. Plain literals such as "1411 Kbps", "44100 Hz" and
// "0 s" carry no such mark.
std::vector<ControlSpec> buildControls()
{
    // clang-format off
    return {
        {.name = "简单超文本框1", .kind = ControlKind::SimpleHtml, .container = "分组框3", .left = 337, .top = 26, .width = 134, .height = 16,
         .flags = Visible | TabStop | HandPointer, .text = QT_TRANSLATE_NOOP("Window", "松果软件官网 查看更多"), .target = kWebSite},
        {.name = "分组框3", .kind = ControlKind::GroupBox, .container = "", .left = 3, .top = 153, .width = 480, .height = 56,
         .flags = Visible | kArrow},
        {.name = "录音2", .kind = ControlKind::WaveRecord, .container = "分组框3", .left = 436, .top = 28, .width = 16, .height = 16},
        {.name = "透明标签2", .kind = ControlKind::TransLabel, .container = "分组框3", .left = 198, .top = 51, .width = 96, .height = 40,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "准备就绪...."), .textColour = ui::kRed},
        {.name = "时钟3", .kind = ControlKind::Timer, .container = "分组框3", .left = 436, .top = 60, .width = 32, .height = 24},
        {.name = "时钟2", .kind = ControlKind::Timer, .container = "分组框3", .left = 404, .top = 68, .width = 24, .height = 16},
        {.name = "按钮3", .kind = ControlKind::Button, .container = "分组框3", .left = 209, .top = 47, .width = 64, .height = 32,
         .flags = TabStop | kArrow, .text = QT_TRANSLATE_NOOP("Window", "停止录音")},
        {.name = "按钮1", .kind = ControlKind::Button, .container = "分组框3", .left = 9, .top = 15, .width = 64, .height = 32,
         .flags = Visible | TabStop | kArrow, .text = QT_TRANSLATE_NOOP("Window", "开始录音")},
        {.name = "按钮5", .kind = ControlKind::Button, .container = "分组框3", .left = 336, .top = 46, .width = 64, .height = 32,
         .flags = TabStop | kArrow, .text = QT_TRANSLATE_NOOP("Window", "停止播放")},
        {.name = "按钮4", .kind = ControlKind::Button, .container = "分组框3", .left = 81, .top = 15, .width = 64, .height = 32,
         .flags = Visible | TabStop | kArrow, .text = QT_TRANSLATE_NOOP("Window", "播放录音")},
        {.name = "按钮6", .kind = ControlKind::Button, .container = "分组框3", .left = 157, .top = 15, .width = 64, .height = 32,
         .flags = Visible | TabStop | kArrow, .text = QT_TRANSLATE_NOOP("Window", "录音文件")},
        {.name = "时钟4", .kind = ControlKind::Timer, .container = "", .left = 704, .top = 272, .width = 32, .height = 48,
         .period = 1000},
        {.name = "画板1", .kind = ControlKind::DrawPanel, .container = "", .left = 0, .top = 0, .width = 490, .height = 152,
         .flags = Visible, .canvas = {.background = ui::kBlack, .pen = ui::kBlack, .brush = ui::kWhite}, .accessibleName = QT_TRANSLATE_NOOP("Window", "输入波形")},
        {.name = "标签13", .kind = ControlKind::Label, .container = "分组框1", .left = 127, .top = 18, .width = 84, .height = 12,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "比特率："), .textColour = ui::kBlack},
        {.name = "标签14", .kind = ControlKind::Label, .container = "分组框1", .left = 126, .top = 38, .width = 80, .height = 16,
         .flags = Visible | kArrow, .text = "1411 Kbps", .textColour = ui::kBlue},
        {.name = "滑块条1", .kind = ControlKind::SliderBar, .container = "分组框2", .left = 152, .top = 280, .width = 256, .height = 26,
         .flags = Visible | TabStop,
         .slider = {.minimum = 1, .maximum = 100, .position = 1, .pageStep = 5, .lineStep = 1}, .accessibleName = QT_TRANSLATE_NOOP("Window", "滑块条")},
        {.name = "标签12", .kind = ControlKind::Label, .container = "", .left = 800, .top = 359, .width = 38, .height = 16,
         .flags = Visible | kArrow, .text = "16 Bit", .textColour = ui::kBlue},
        {.name = "标签11", .kind = ControlKind::Label, .container = "", .left = 668, .top = 359, .width = 55, .height = 16,
         .flags = Visible | kArrow, .text = "44100 Hz", .textColour = ui::kBlue},
        {.name = "标签10", .kind = ControlKind::Label, .container = "分组框1", .left = 6, .top = 37, .width = 80, .height = 16,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "立体声"), .textColour = ui::kBlue},
        {.name = "标签8", .kind = ControlKind::Label, .container = "分组框2", .left = 8, .top = 269, .width = 80, .height = 24,
         .flags = Visible | CentredText, .text = QT_TRANSLATE_NOOP("Window", "彻底删除文件"), .textColour = ui::kRed},
        {.name = "时钟1", .kind = ControlKind::Timer, .container = "分组框2", .left = 25, .top = 93, .width = 24, .height = 24},
        {.name = "音频转换1", .kind = ControlKind::AudioConvert, .container = "分组框2", .left = 31, .top = 80, .width = 18, .height = 15},
        {.name = "系统音量1", .kind = ControlKind::SysVolume, .container = "分组框2", .left = 31, .top = 62, .width = 18, .height = 15},
        {.name = "媒体播放1", .kind = ControlKind::MediaPlay, .container = "分组框2", .left = 31, .top = 44, .width = 18, .height = 15},
        {.name = "录音音波1", .kind = ControlKind::WaveInForm, .container = "分组框2", .left = 31, .top = 26, .width = 18, .height = 15},
        {.name = "录音1", .kind = ControlKind::WaveRecord, .container = "分组框2", .left = 31, .top = 8, .width = 18, .height = 15},
        {.name = "组合框2", .kind = ControlKind::ComboBox, .container = "分组框2", .left = 146, .top = 8, .width = 68, .height = 20,
         .flags = Visible | TabStop, .textColour = ui::kBlack, .backColour = ui::kWhite,
         .items = {{"8000HZ", 8000}, {"11025HZ", 11025}, {"22050HZ", 22050}, {"44100HZ", 44100}}, .accessibleName = QT_TRANSLATE_NOOP("Window", "采样率")},
        {.name = "组合框3", .kind = ControlKind::ComboBox, .container = "分组框2", .left = 224, .top = 8, .width = 61, .height = 20,
         .flags = Visible | TabStop, .textColour = ui::kBlack, .backColour = ui::kWhite,
         .items = {{QT_TRANSLATE_NOOP("Window", "8字节"), 8}, {QT_TRANSLATE_NOOP("Window", "16字节"), 16}}, .accessibleName = QT_TRANSLATE_NOOP("Window", "采样精度")},
        {.name = "组合框1", .kind = ControlKind::ComboBox, .container = "分组框2", .left = 32, .top = 8, .width = 110, .height = 20,
         .flags = Visible | TabStop, .textColour = ui::kBlack, .backColour = ui::kWhite,
         .items = {{QT_TRANSLATE_NOOP("Window", "单声道"), 0}, {QT_TRANSLATE_NOOP("Window", "立体声双声道"), 1}}, .accessibleName = QT_TRANSLATE_NOOP("Window", "声道")},
        {.name = "按钮上一曲", .kind = ControlKind::Button, .container = "分组框2", .left = 201, .top = 377, .width = 60, .height = 36,
         .flags = Visible | TabStop, .text = QT_TRANSLATE_NOOP("Window", "停止播放")},
        {.name = "按钮播放", .kind = ControlKind::Button, .container = "分组框2", .left = 202, .top = 321, .width = 60, .height = 36,
         .flags = Visible | TabStop, .text = QT_TRANSLATE_NOOP("Window", "播放")},
        {.name = "按钮停止", .kind = ControlKind::Button, .container = "分组框2", .left = 110, .top = 320, .width = 60, .height = 36,
         .flags = Visible | TabStop, .text = QT_TRANSLATE_NOOP("Window", "停止")},
        {.name = "按钮录音", .kind = ControlKind::Button, .container = "分组框2", .left = 18, .top = 321, .width = 60, .height = 36,
         .flags = Visible | TabStop, .text = QT_TRANSLATE_NOOP("Window", "录音")},
        {.name = "按钮下一曲", .kind = ControlKind::Button, .container = "分组框2", .left = 16, .top = 377, .width = 60, .height = 36,
         .flags = Visible | TabStop, .text = QT_TRANSLATE_NOOP("Window", "暂停")},
        {.name = "画板", .kind = ControlKind::DrawPanel, .container = "分组框2", .left = 0, .top = 0, .width = 490, .height = 152,
         .flags = Visible, .canvas = {.background = ui::kBlack, .pen = ui::kGreen, .brush = ui::kGreen}},
        {.name = "按钮2", .kind = ControlKind::Button, .container = "分组框2", .left = 24, .top = 204, .width = 272, .height = 15,
         .flags = Visible | TabStop, .text = "↓"},
        {.name = "列表框1", .kind = ControlKind::ListBox, .container = "分组框2", .left = 224, .top = 75, .width = 500, .height = 216,
         .flags = Visible | TabStop, .textColour = kListText, .backColour = ui::kBlack, .accessibleName = QT_TRANSLATE_NOOP("Window", "文件列表")},
        {.name = "分组框2", .kind = ControlKind::GroupBox, .container = "", .left = 699, .top = 32, .width = 416, .height = 337,
         .flags = Visible},
        {.name = "音频转换2", .kind = ControlKind::AudioConvert, .container = "", .left = 208, .top = -32, .width = 26, .height = 26},
        {.name = "标签1", .kind = ControlKind::Label, .container = "", .left = 795, .top = 339, .width = 54, .height = 12,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "采样精度：16bit"), .textColour = ui::kBlack},
        {.name = "标签6", .kind = ControlKind::Label, .container = "", .left = 671, .top = 339, .width = 52, .height = 14,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "采样率："), .textColour = ui::kBlack},
        {.name = "标签7", .kind = ControlKind::Label, .container = "", .left = 673, .top = 339, .width = 94, .height = 12,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "线路数："), .textColour = ui::kBlack},
        {.name = "分组框1", .kind = ControlKind::GroupBox, .container = "外形框1", .left = 26, .top = -7, .width = 253, .height = 59,
         .flags = Visible, .text = QT_TRANSLATE_NOOP("Window", "参数：")},
        {.name = "标签录音状态", .kind = ControlKind::Label, .container = "", .left = 803, .top = 407, .width = 49, .height = 15,
         .flags = Visible | kArrow, .text = "0 s", .textColour = ui::kRed},
        {.name = "标签录音状态1", .kind = ControlKind::Label, .container = "", .left = 610, .top = 409, .width = 49, .height = 16,
         .flags = Visible | kArrow, .text = "0 kb", .textColour = ui::kRed},
        {.name = "标签5", .kind = ControlKind::Label, .container = "", .left = 805, .top = 390, .width = 40, .height = 16,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "时间："), .textColour = ui::kBlack},
        {.name = "标签4", .kind = ControlKind::Label, .container = "", .left = 619, .top = 390, .width = 40, .height = 16,
         .flags = Visible | kArrow, .text = QT_TRANSLATE_NOOP("Window", "大小："), .textColour = ui::kBlack},
        {.name = "标签3", .kind = ControlKind::Label, .container = "外形框1", .left = 197, .top = 67, .width = 59, .height = 39,
         .flags = Visible | SunkenEdge},
        {.name = "标签2", .kind = ControlKind::Label, .container = "外形框1", .left = 3, .top = 51, .width = 59, .height = 39,
         .flags = Visible | kArrow | SunkenEdge},
        {.name = "外形框1", .kind = ControlKind::ShapeBox, .container = "", .left = 608, .top = 368, .width = 267, .height = 185,
         .flags = Visible | kArrow},
    };
    // clang-format on
}

} // namespace

// Returns a function-local static that is built on the first call. Later calls return the same
// object, so the reference stays valid for the rest of the program.
const ui::WindowSpec& mainWindowSpec()
{
    // The title is marked in the "Window" context like the control texts, and textContext tells
    // the form which context to translate all of them in. The outer size counts the whole window,
    // while control places count from client areas. arrowHotSpot is the point of the arrow image,
    // 9 across and 5 down, that marks where a click lands.
    static const ui::WindowSpec spec{
        .title = QT_TRANSLATE_NOOP("Window", "松果麦克风测试 录音机"),
        .textContext = kTextContext,
        .outerWidth = 495,
        .outerHeight = 253,
        .iconResource = QStringLiteral(":/songguo/songguo-mic.png"),
        .arrowPointerResource = QStringLiteral(":/songguo/arrow.png"),
        .arrowHotSpot = QPoint(9, 5),
    };
    return spec;
}

// Gives the table in creation order. Code that looks controls up by name or walks them in order
// depends on this order staying stable.
const std::vector<ControlSpec>& mainWindowControls()
{
    // buildControls runs only once, on the first call. The vector then lives until the program
    // ends, so references handed out by this function never dangle.
    static const std::vector<ControlSpec> controls = buildControls();
    return controls;
}

// The caller owns the returned form.
std::unique_ptr<ui::Form> createMainForm()
{
    // This runs before the form is constructed, so the icon and arrow resources named in the spec
    // can already be found when the form builds the window from it.
    loadResources();
    // The form is built from the single shared spec and the single shared control table, so every
    // form created here starts from identical settings.
    return std::make_unique<ui::Form>(mainWindowSpec(), mainWindowControls());
}

} // namespace sg::app
