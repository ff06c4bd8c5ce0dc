/*
 * Implements the core's seams on Qt. TQtCanvas draws through a QPainter while keeping its own pen,
 * font colour and text rotation. TQtPrompts shows modal boxes parented to the active window.
 * TQtTimer wraps a single-shot QTimer and reports a pending save on every start. InstallQtPlatform
 * hands the core a static prompts object and a factory for these timers.
 */
#include "ui/common/uQtPlatform.h"

#include "ui/common/uPendingSaves.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class TQtTimer : public TOneShotTimer
{
public:
    TQtTimer()
    {
        m_timer.setSingleShot(true);
        // The timer is a member, so the connection to this lambda ends with the object; each
        // timeout calls Fire.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Fire(); });
    }

    // The seam's one-shot timers debounce saves: an armed one is an edit not yet in the project.
    void Start(int intervalMs) override
    {
        // Starting an active QTimer restarts it, so a burst of edits pushes the firing back. The
        // pending notice goes out on every start, restarts included.
        m_timer.start(intervalMs);
        NotifySavePending();
    }

    void Stop() override { m_timer.stop(); }

    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Wrapped report lines keep their breaking character (CR, LF or TAB) at the end; the font
// would show those as boxes, so CR and LF are neither measured nor drawn and a TAB counts as
// a blank.
QString Drawable(const std::string& s)
{
    // Example: "a\tb\r\n" becomes "a b".
    QString text = Q(s);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace

QColor ToQColor(TColor color)
{
    // Only red, green and blue carry over; the QColor is opaque.
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

TColor FromQColor(const QColor& color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

TQtCanvas::TQtCanvas(QPainter& painter, int pageWidth, int pageHeight, int dpi)
    : m_painter(painter)
    , m_pageWidth(pageWidth)
    , m_pageHeight(pageHeight)
    , m_dpi(dpi)
    , m_pen(painter.pen())
{}

int TQtCanvas::TextWidth(const std::string& text)
{
    return m_painter.fontMetrics().horizontalAdvance(Drawable(text));
}

int TQtCanvas::TextHeight(const std::string&)
{
    // The height comes from the font alone, whatever the text.
    return m_painter.fontMetrics().height();
}

void TQtCanvas::SetPen(TColor color, int width)
{
    m_pen = QPen(ToQColor(color), width);
    m_painter.setPen(m_pen);
}

TColor TQtCanvas::PenColor()
{
    return FromQColor(m_pen.color());
}

int TQtCanvas::PenWidth()
{
    return m_pen.width();
}

void TQtCanvas::SetBrush(TColor color, bool clear)
{
    // clear wins over the colour, which is then ignored.
    if (clear)
        m_painter.setBrush(Qt::NoBrush);
    else
        m_painter.setBrush(ToQColor(color));
}

void TQtCanvas::SetFont(
    const std::string& name, int pixelHeight, bool bold, TColor color, int orientation)
{
    // Starts from the painter's font, so an empty name or a non-positive size keeps the current
    // family or size.
    QFont f = m_painter.font();
    if (!name.empty())
        f.setFamily(Q(name));
    if (pixelHeight > 0)
        f.setPixelSize(pixelHeight);
    f.setBold(bold);
    m_painter.setFont(f);
    m_fontColor = ToQColor(color);
    m_orientation = orientation;
}

void TQtCanvas::SetFontPoints(const std::string& name,
                              int pointSize,
                              bool bold,
                              TColor color,
                              int orientation,
                              bool fixedPitch)
{
    QFont f = m_painter.font();
    if (!name.empty())
        f.setFamily(Q(name));
    else if (fixedPitch)
        f.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    f.setFixedPitch(fixedPitch);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    f.setBold(bold);
    m_painter.setFont(f);
    m_fontColor = ToQColor(color);
    m_orientation = orientation;
}

TCanvasFont TQtCanvas::GetFont()
{
    const QFont f = m_painter.font();
    TCanvasFont font;
    font.name = f.family().toStdString();
    // A font set in pixels reports that size and point size 0. A font set in points has
    // pixelSize() -1, so its pixel height is resolved through QFontInfo and the point size is
    // kept. Example: SetFontPoints with 10 gives pointSize 10 and the resolved pixel height.
    font.pixelHeight = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    font.pointSize = f.pixelSize() > 0 ? 0 : f.pointSize();
    font.fixedPitch = f.fixedPitch();
    font.bold = f.bold();
    font.color = FromQColor(m_fontColor);
    font.orientation = m_orientation;
    return font;
}

void TQtCanvas::SetPenStyle(TPenStyle style)
{
    // The table is indexed by the enum's value, so its order follows TPenStyle.
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::NoPen};
    m_pen.setStyle(kStyles[static_cast<int>(style)]);
    m_painter.setPen(m_pen);
}

void TQtCanvas::TextRect(const TRect& r, const std::string& text, TTextAlign align, bool middle)
{
    int flags = middle ? Qt::AlignVCenter : Qt::AlignTop;
    if (align == TTextAlign::Right)
        flags |= Qt::AlignRight;
    else if (align == TTextAlign::Centre)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    // TRect's right and bottom are exclusive, while a QRect built from two points includes both,
    // hence the -1. Example: left 10, right 20 gives columns 10 to 19, width 10.
    const QRect rect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    m_painter.save();
    // Text is drawn in the font colour rather than the pen; save and restore bring the pen and
    // clip back afterwards.
    m_painter.setPen(m_fontColor);
    m_painter.setClipRect(rect, Qt::IntersectClip);
    // TextDontClip leaves clipping to the clip rect set above, which bounds the text to the cell.
    m_painter.drawText(rect, flags | Qt::TextSingleLine | Qt::TextDontClip, Drawable(text));
    m_painter.restore();
}

void TQtCanvas::Line(int x1, int y1, int x2, int y2)
{
    m_painter.setPen(m_pen);
    m_painter.drawLine(x1, y1, x2, y2);
}

void TQtCanvas::Rectangle(const TRect& r)
{
    m_painter.setPen(m_pen);
    m_painter.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void TQtCanvas::FillRect(const TRect& r)
{
    m_painter.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                       m_painter.brush());
}

void TQtCanvas::Polygon(const std::vector<TPoint>& points)
{
    QPolygon poly;
    for (const auto& p : points)
        poly << QPoint(p.x, p.y);
    m_painter.setPen(m_pen);
    m_painter.drawPolygon(poly);
}

void TQtCanvas::TextOut(int x, int y, const std::string& text)
{
    m_painter.save();
    m_painter.setPen(m_fontColor);
    m_painter.translate(x, y);
    // Orientation is taken in tenths of a degree, counterclockwise, while Qt rotates clockwise.
    // Example: 900 gives rotate(-90), so text runs upward.
    if (m_orientation != 0)
        m_painter.rotate(-m_orientation / 10.0);
    // y is the top of the text while drawText takes a baseline, so the ascent moves it down.
    m_painter.drawText(QPoint(0, m_painter.fontMetrics().ascent()), Drawable(text));
    m_painter.restore();
}

void TQtPrompts::Information(const std::string& title, const std::string& text)
{
    // With no active window the box has no parent.
    QMessageBox::information(QApplication::activeWindow(), Q(title), Q(text));
}

void TQtPrompts::Warning(const std::string& title, const std::string& text)
{
    QMessageBox::warning(QApplication::activeWindow(), Q(title), Q(text));
}

void TQtPrompts::Error(const std::string& title, const std::string& text)
{
    QMessageBox::critical(QApplication::activeWindow(), Q(title), Q(text));
}

bool TQtPrompts::Question(const std::string& title, const std::string& text)
{
    // Any answer but Yes, Escape included, returns false.
    return QMessageBox::warning(
               QApplication::activeWindow(), Q(title), Q(text), QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

TAnswer TQtPrompts::QuestionYesNoCancel(const std::string& title, const std::string& text)
{
    // With a Cancel button the box maps Escape and its close button to Cancel.
    switch (QMessageBox::warning(QApplication::activeWindow(),
                                 Q(title),
                                 Q(text),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    // Cancel, Escape and the close button all land here.
    default:
        return TAnswer::Cancel;
    }
}

void TQtPrompts::WarningList(const std::string& title,
                             const std::string& text,
                             const std::vector<std::string>& lines)
{
    // The box lives on the stack. Every widget and layout below is parented to it, directly or
    // through a layout, and goes with it when the function returns.
    QDialog box(QApplication::activeWindow());
    box.setObjectName("_dlgWarningList");
    box.setWindowTitle(Q(title));
    auto* column = new QVBoxLayout(&box);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(&box);
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(Q(text), &box);
    label->setObjectName("_lblText");
    // Plain text, so markup in the message shows literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    top->addWidget(icon);
    top->addWidget(label, 1);
    column->addLayout(top);
    auto* list = new QPlainTextEdit(&box);
    list->setObjectName("_memList");
    list->setReadOnly(true);
    // No wrapping keeps one entry per line and scrolls sideways instead.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList entries;
    for (const std::string& line : lines)
        entries << Q(line);
    list->setPlainText(entries.join('\n'));
    list->setMinimumSize(420, 200);
    column->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    // The only button is OK; exec blocks until it or the close button ends the box.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    column->addWidget(buttons);
    box.exec();
}

bool TQtPrompts::InputText(const std::string& title, const std::string& prompt, std::string& value)
{
    bool ok = false;
    QString text = QInputDialog::getText(
        QApplication::activeWindow(), Q(title), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    // On cancel, value keeps what it held.
    if (ok)
        value = text.toStdString();
    return ok;
}

void InstallQtPlatform()
{
    // The prompts object is static, so the pointer given to SetGlobalPrompts stays valid for the
    // whole run.
    static TQtPrompts prompts;
    SetGlobalPrompts(&prompts);
    SetTimerFactory([]() { return std::make_unique<TQtTimer>(); });
}
