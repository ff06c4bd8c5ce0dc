/*
 * Builds the key matrix page: a TKeyMatrix grid framed by two titles, with a side panel that edits
 * the selected key's and lock's numbers, descriptions and typed cuts, and a legend of the grid's
 * marks and colours. The grid is created on the first RefreshPage or RefreshView, and its
 * SelectionChanged signal drives RefreshDetails, which fills the boxes under m_updating so their
 * textChanged handlers ignore the program's own text. The handlers write edits straight into the
 * selected record and the project and set m_matrixDirty, which a one-second timer turns into a
 * repaint. PlaceControls positions everything by hand and moves the swap button into the grid's
 * corner.
 */
#include "ui/workspace/upgKeyMatrix.h"

#include "core/common/TumbralTranslate.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uKeyMatrixModel.h"
#include "core/workspace/uTypedCuts.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uQtPlatform.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/workspace/uKeyMatrix.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// A title beside the grid: bold black text centred on a clear background; the side title
// reads upwards.
class TMatrixTitle : public QWidget
{
public:
    TMatrixTitle(QWidget* parent, bool side)
        : QWidget(parent)
        , m_side(side)
    {
        // A bold 16-pixel font; Thickness follows from its height.
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(16);
        setFont(f);
    }

    // Set by PlaceControls and painted on the next update.
    QString Text;

    // The bevel's thickness: 1.2 times the text's height.
    int Thickness() const { return static_cast<int>(std::lround(1.2 * fontMetrics().height())); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        // The painter moves to the bottom-left and turns a quarter turn anticlockwise, so the text
        // box swaps width and height and the text runs from bottom to top.
        if (m_side) {
            p.translate(0, height());
            p.rotate(-90);
            p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, Text);
        } else {
            p.drawText(rect(), Qt::AlignCenter, Text);
        }
    }

private:
    bool m_side;
};

// One sample of the legend: a crossing drawn as the grid draws it, or a header number in the
// colour of its state.
class TLegendSample : public QWidget
{
public:
    // A crossing sample; m_cell is set in the initializer list because FixSize reads it.
    TLegendSample(QWidget* parent, TMatrixCellLook look)
        : QWidget(parent)
        , m_look(look)
        , m_cell(true)
    {
        FixSize();
    }

    // A header sample: the version chooses the colour through MatrixHeaderColour, and m_look stays
    // default.
    TLegendSample(QWidget* parent, int64_t version)
        : QWidget(parent)
        , m_version(version)
    {
        FixSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r(0, 0, width() - 1, height() - 1);
        if (m_cell) {
            // The inset is a third of the width: a 20-pixel sample gives lround(6.67) = 7.
            const int margin = static_cast<int>(std::lround(width() / 3.0));
            DrawMatrixCell(p, r, margin, margin, m_look);
        } else {
            p.fillRect(r, palette().color(QPalette::Button));
            p.setPen(ToQColor(MatrixHeaderColour(m_version)));
            p.drawText(r, Qt::AlignCenter, "K1");
        }
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r);
    }

private:
    // As large as a cell of the grid: the width of "0" and 10 pixels.
    void FixSize()
    {
        // Header samples are 10 pixels wider to fit their text: with "0" 8 pixels wide a cell
        // sample is 18 by 18 and a header sample 28 by 18.
        const int size = fontMetrics().horizontalAdvance('0') + 10;
        setFixedSize(m_cell ? size : size + 10, size);
    }

    TMatrixCellLook m_look;
    int64_t m_version = 0;
    bool m_cell = false;
};

namespace {

TMatrixCellLook Look(bool assigned, bool conflict, bool opens, int64_t lockVersion = 0)
{
    TMatrixCellLook look;
    // The background comes from MatrixCellBackground called with 1, 1 and the lock version; the
    // three flags are copied as given.
    look.Background = MatrixCellBackground(1, 1, lockVersion);
    look.Assigned = assigned;
    look.Conflict = conflict;
    look.Opens = opens;
    look.LockVersion = lockVersion;
    return look;
}

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

void SetBoxColour(QLineEdit* edit, bool invalid)
{
    // Only the enabled look changes: a disabled box keeps the style's disabled colour.
    QPalette pal = edit->palette();
    // Both the Active and Inactive groups are set, so the red stays when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group,
                     QPalette::Base,
                     invalid ? QColor(Qt::red)
                             : edit->style()->standardPalette().color(group, QPalette::Base));
    edit->setPalette(pal);
}

void SetFontColour(QLineEdit* edit, int64_t version)
{
    // The cuts' colour by version: negative blue, zero dark green, positive the style's text
    // colour.
    QPalette pal = edit->palette();
    QColor colour = edit->style()->standardPalette().color(QPalette::Text);
    if (version < 0)
        colour = Qt::blue;
    else if (version == 0)
        colour = QColor(0, 0x80, 0);
    pal.setColor(QPalette::Text, colour);
    edit->setPalette(pal);
}

// Numbers are stored without surrounding blanks or control characters, in upper case.
std::string CleanNumber(const QString& text)
{
    // Anything at or below the space code is trimmed from both ends while inner characters are
    // kept, so "  k12\n" gives "K12".
    int start = 0, end = static_cast<int>(text.size());
    while (start < end && text[start].unicode() <= ' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(start, end - start).toUpper().toStdString();
}

} // namespace

// The grid is not made here but on the first refresh; the titles, buttons, editor panel and legend
// are.
TpgKeyMatrix::TpgKeyMatrix(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgKeyMatrix");
    _TopTitle = new TMatrixTitle(this, false);
    _TopTitle->setObjectName("_TopTitle");
    _SideTitle = new TMatrixTitle(this, true);
    _SideTitle->setObjectName("_SideTitle");

    btnSwap = new QToolButton(this);
    btnSwap->setObjectName("btnSwap");
    btnSwap->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnSwap->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnSwap->setMinimumSize(60, 50);
    // The swap runs under Guarded, like the other edits on this page.
    connect(btnSwap, &QToolButton::clicked, this, [this] { Guarded([this] { SwapClicked(); }); });
    // The button covers the corner cell, whose menu inserts keys and cylinders: it opens that
    // menu itself.
    btnSwap->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnSwap, &QToolButton::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_grid)
            m_grid->ShowContextMenu(0, 0, btnSwap->mapToGlobal(pos));
    });

    btnLinkDetails = new QToolButton(this);
    btnLinkDetails->setObjectName("btnLinkDetails");
    btnLinkDetails->setCheckable(true);
    btnLinkDetails->setChecked(true);
    // Toggling the link button shows or hides the editor panel through RefreshView.
    connect(btnLinkDetails, &QToolButton::toggled, this, [this] { RefreshView(); });

    _pnlEditor = new QWidget(this);
    _pnlEditor->setObjectName("_pnlEditor");
    gbOptions = new QGroupBox(_pnlEditor);
    gbOptions->setObjectName("gbOptions");
    cbxShowDescriptions = new QCheckBox(gbOptions);
    cbxShowDescriptions->setObjectName("cbxShowDescriptions");
    connect(cbxShowDescriptions, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([this, checked] {
            if (m_grid)
                m_grid->SetShowDescriptions(checked);
            // Stored as "yes" or "no", the form RefreshPage reads back.
            Global().SetSetting("KeyMatrix.ShowDescriptions", checked ? "yes" : "no");
            // The header lines changed size, and the swap button sits in their corner.
            PlaceControls();
        });
    });

    gbLockDetails = new QGroupBox(_pnlEditor);
    gbLockDetails->setObjectName("gbLockDetails");
    lblLockNumber = AddLabel(gbLockDetails, "lblLockNumber");
    edtLockNumber = AddEdit(gbLockDetails, "edtLockNumber");
    lblLockDescription = AddLabel(gbLockDetails, "lblLockDescription");
    edtLockDescription = AddEdit(gbLockDetails, "edtLockDescription");
    gbKeyDetails = new QGroupBox(_pnlEditor);
    gbKeyDetails->setObjectName("gbKeyDetails");
    lblKeyNumber = AddLabel(gbKeyDetails, "lblKeyNumber");
    edtKeyNumber = AddEdit(gbKeyDetails, "edtKeyNumber");
    lblKeyDescription = AddLabel(gbKeyDetails, "lblKeyDescription");
    edtKeyDescription = AddEdit(gbKeyDetails, "edtKeyDescription");
    lblCoding = AddLabel(gbKeyDetails, "lblCoding");
    edtCoding = AddEdit(gbKeyDetails, "edtCoding");
    // textChanged fires for setText too, so these handlers return while RefreshDetails holds
    // m_updating.
    for (QLineEdit* e : {edtLockNumber, edtLockDescription})
        connect(e, &QLineEdit::textChanged, this, [this] {
            Guarded([this] { LockDetailsChanged(); });
        });
    for (QLineEdit* e : {edtKeyNumber, edtKeyDescription})
        connect(
            e, &QLineEdit::textChanged, this, [this] { Guarded([this] { KeyDetailsChanged(); }); });
    connect(
        edtCoding, &QLineEdit::textChanged, this, [this] { Guarded([this] { CodingChanged(); }); });

    // Why typed cuts were refused, under the key's box.
    _lblCodingProblem = new QLabel(_pnlEditor);
    _lblCodingProblem->setObjectName("_lblCodingProblem");
    _lblCodingProblem->setWordWrap(true);
    _lblCodingProblem->setTextFormat(Qt::PlainText);
    {
        QPalette pal = _lblCodingProblem->palette();
        pal.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
        _lblCodingProblem->setPalette(pal);
    }
    _lblCodingProblem->hide();

    // What the marks and colours of the grid mean.
    gbLegend = new QGroupBox(_pnlEditor);
    gbLegend->setObjectName("gbLegend");
    // Each pair is a label's name and its sample; ArrangeControls lays them out as rows in this
    // order.
    const std::pair<const char*, QWidget*> legend[] = {
        {"lblLegendAssigned", new TLegendSample(gbLegend, Look(true, false, true))},
        {"lblLegendPhantom", new TLegendSample(gbLegend, Look(false, true, true))},
        {"lblLegendFails", new TLegendSample(gbLegend, Look(true, true, false))},
        {"lblLegendReleasedLock", new TLegendSample(gbLegend, Look(true, false, true, 1))},
        {"lblLegendNew", new TLegendSample(gbLegend, int64_t(0))},
        {"lblLegendTyped", new TLegendSample(gbLegend, int64_t(-1))},
        {"lblLegendReleased", new TLegendSample(gbLegend, int64_t(1))},
    };
    for (const auto& [name, sample] : legend) {
        QLabel* label = AddLabel(gbLegend, name);
        m_legend.push_back({sample, label});
        SetBorderSpacingAround(sample, 2);
        SetBorderSpacingAround(label, 2);
    }

    for (QGroupBox* box : {gbOptions, gbLockDetails, gbKeyDetails, gbLegend})
        SetInnerBorder(box, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxShowDescriptions,
                                                      lblLockNumber,
                                                      edtLockNumber,
                                                      lblLockDescription,
                                                      edtLockDescription,
                                                      lblKeyNumber,
                                                      edtKeyNumber,
                                                      lblKeyDescription,
                                                      edtKeyDescription,
                                                      lblCoding,
                                                      edtCoding})
        SetBorderSpacingAround(w, 2);

    // Typing marks the grid dirty; it is repainted at most once a second.
    tmrUpdateMatrix = new QTimer(this);
    tmrUpdateMatrix->setObjectName("tmrUpdateMatrix");
    tmrUpdateMatrix->setInterval(1000);
    // The flag is cleared before the repaint; no edit repaints per keystroke through this path.
    connect(tmrUpdateMatrix, &QTimer::timeout, this, [this] {
        if (m_matrixDirty && m_grid) {
            m_matrixDirty = false;
            m_grid->viewport()->update();
        }
    });
    tmrUpdateMatrix->start();
    InitializeForm();
}

QLabel* TpgKeyMatrix::AddLabel(QGroupBox* box, const char* name)
{
    auto* label = new QLabel(box);
    label->setObjectName(name);
    return label;
}

QLineEdit* TpgKeyMatrix::AddEdit(QGroupBox* box, const char* name)
{
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    // Every detail box is 140 pixels wide and filtered by the page, so Enter in it does nothing.
    edit->setFixedWidth(140);
    edit->installEventFilter(this);
    return edit;
}

QString TpgKeyMatrix::SideTitleText() const
{
    return _SideTitle->Text;
}

QString TpgKeyMatrix::TopTitleText() const
{
    return _TopTitle->Text;
}

void TpgKeyMatrix::CreateGrid()
{
    // Made once; later calls return at once. It is translated and placed as soon as it exists.
    if (m_grid)
        return;
    m_grid = new TKeyMatrix(this);
    connect(m_grid, &TKeyMatrix::SelectionChanged, this, [this] { RefreshDetails(); });
    m_grid->Rebuild();
    m_grid->show();
    TranslateTree(m_grid);
    PlaceControls();
}

void TpgKeyMatrix::RefreshPage()
{
    CreateGrid();
    // The box is set with signals blocked so reading the setting does not write it back or place
    // the controls; the grid is told directly below.
    cbxShowDescriptions->blockSignals(true);
    cbxShowDescriptions->setChecked(Global().GetSetting("KeyMatrix.ShowDescriptions") == "yes");
    cbxShowDescriptions->blockSignals(false);
    m_grid->SetShowDescriptions(cbxShowDescriptions->isChecked());
    m_grid->Rebuild();
    RefreshDetails();
    PlaceControls();
}

void TpgKeyMatrix::RefreshView()
{
    TfrmTumbralBase::RefreshView();
    CreateGrid();
    RefreshDetails();
    _pnlEditor->setVisible(btnLinkDetails->isChecked());
    PlaceControls();
}

void TpgKeyMatrix::RefreshDetails()
{
    if (!m_grid)
        return;
    // TDone clears m_updating on every way out, an exception included, so the handlers are never
    // left muted.
    m_updating = true;

    struct TDone
    {
        bool& flag;

        ~TDone() { flag = false; }
    } done{m_updating};

    for (QLineEdit* e : {edtKeyNumber, edtLockNumber, edtCoding})
        SetBoxColour(e, false);
    ShowCodingProblem({});
    PKey key = m_grid->SelectedKey();
    PLock lock = m_grid->SelectedLock();
    for (QLineEdit* e : {edtKeyNumber, edtKeyDescription, edtCoding})
        e->setEnabled(key != nullptr);
    // Coding is read-only for a key whose version is above 0, and editable for versions 0 and
    // below.
    edtCoding->setReadOnly(key && key->key_version > 0);
    TSystemType* type = Project().IsOpen() ? Project().GetSystemType() : nullptr;
    if (key) {
        edtKeyNumber->setText(QString::fromStdString(key->key_number));
        edtKeyDescription->setText(QString::fromStdString(key->key_description));
        // Cuts are shown in the system type's display order when there is one, raw otherwise.
        edtCoding->setText(
            QString::fromStdString(type ? type->DisplayOrder(key->key_cuts) : key->key_cuts));
        SetFontColour(edtCoding, key->key_version);
    } else {
        edtKeyNumber->clear();
        edtKeyDescription->clear();
        edtCoding->clear();
        // With no key a positive version resets the colour to the style's text colour.
        SetFontColour(edtCoding, 1);
    }
    edtLockNumber->setEnabled(lock != nullptr);
    edtLockDescription->setEnabled(lock != nullptr);
    edtLockNumber->setText(lock ? QString::fromStdString(lock->lock_number) : QString());
    edtLockDescription->setText(lock ? QString::fromStdString(lock->lock_description) : QString());
}

void TpgKeyMatrix::KeyDetailsChanged()
{
    // Runs on each keystroke. A number that is empty or another key's, such as "a7" while key A7
    // exists elsewhere, turns the box red and is not stored; the description is stored either way
    // and UpdateKey always runs.
    if (m_updating || !m_grid)
        return;
    PKey key = m_grid->SelectedKey();
    if (!key)
        return;
    std::string number = CleanNumber(edtKeyNumber->text());
    PKey other = number.empty() ? nullptr : Project().FindKeyByNumber(number);
    bool invalid = number.empty() || (other && other != key);
    SetBoxColour(edtKeyNumber, invalid);
    if (!invalid)
        key->key_number = number;
    key->key_description = edtKeyDescription->text().toStdString();
    Project().UpdateKey(*key);
    m_matrixDirty = true;
}

void TpgKeyMatrix::LockDetailsChanged()
{
    // The same rules as for the key, applied to the selected lock.
    if (m_updating || !m_grid)
        return;
    PLock lock = m_grid->SelectedLock();
    if (!lock)
        return;
    std::string number = CleanNumber(edtLockNumber->text());
    PLock other = number.empty() ? nullptr : Project().FindLockByNumber(number);
    bool invalid = number.empty() || (other && other != lock);
    SetBoxColour(edtLockNumber, invalid);
    if (!invalid)
        lock->lock_number = number;
    lock->lock_description = edtLockDescription->text().toStdString();
    Project().UpdateLock(*lock);
    m_matrixDirty = true;
}

void TpgKeyMatrix::CodingChanged()
{
    if (m_updating || !m_grid)
        return;
    PKey key = m_grid->SelectedKey();
    // m_updating is set here too, so the box's own setText or clear below does not call this
    // handler again.
    m_updating = true;

    struct TDone
    {
        bool& flag;

        ~TDone() { flag = false; }
    } done{m_updating};

    if (!key) {
        edtCoding->clear();
        return;
    }
    const std::string typed = edtCoding->text().toStdString();
    // The problem is shown before applying. Frozen puts the stored cuts back, Invalid colours the
    // box red, and Accepted recolours by the key's new version and repaints the grid at once.
    ShowCodingProblem(TypedCutsProblem(Project(), key, typed));
    TTypedCutsResult result = ApplyTypedCuts(Project(), key, typed);
    if (result == TTypedCutsResult::Frozen) {
        TSystemType* type = Project().GetSystemType();
        edtCoding->setText(
            QString::fromStdString(type ? type->DisplayOrder(key->key_cuts) : key->key_cuts));
        return;
    }
    SetBoxColour(edtCoding, result == TTypedCutsResult::Invalid);
    if (result == TTypedCutsResult::Accepted) {
        SetFontColour(edtCoding, key->key_version);
        m_grid->viewport()->update();
    }
}

void TpgKeyMatrix::ShowCodingProblem(const std::string& problem)
{
    const QString text = QString::fromStdString(problem);
    // Nothing to do when the label already shows this text with the matching visibility; otherwise
    // the label's height changes, so the panel is placed again.
    if (text == _lblCodingProblem->text() && _lblCodingProblem->isHidden() == text.isEmpty())
        return;
    _lblCodingProblem->setText(text);
    _lblCodingProblem->setVisible(!text.isEmpty());
    edtCoding->setToolTip(text);
    PlaceControls();
}

QString TpgKeyMatrix::CodingProblem() const
{
    // A hidden label counts as no problem even if it keeps an old text.
    return _lblCodingProblem->isHidden() ? QString() : _lblCodingProblem->text();
}

void TpgKeyMatrix::SwapClicked()
{
    if (!m_grid)
        return;
    // Swapping changes the title texts and the header size, so the controls are arranged again and
    // the titles repainted.
    m_grid->SetSwapKeysAndLocks(!m_grid->SwapKeysAndLocks());
    ArrangeControls();
    _SideTitle->update();
    _TopTitle->update();
}

void TpgKeyMatrix::ArrangeControls()
{
    {
        TQtLayout grid;
        grid.AddRow({cbxShowDescriptions});
        grid.Arrange(gbOptions);
    }
    {
        TQtLayout grid;
        grid.AddRow({lblLockNumber, edtLockNumber});
        grid.AddRow({lblLockDescription, edtLockDescription});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbLockDetails);
    }
    {
        TQtLayout grid;
        grid.AddRow({lblKeyNumber, edtKeyNumber});
        grid.AddRow({lblKeyDescription, edtKeyDescription});
        grid.AddRow({lblCoding, edtCoding});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbKeyDetails);
    }
    {
        TQtLayout grid;
        for (const auto& [sample, label] : m_legend)
            grid.AddRow({sample, label});
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbLegend);
    }
    PlaceControls();
}

void TpgKeyMatrix::PlaceControls()
{
    const bool swapped = m_grid && m_grid->SwapKeysAndLocks();
    _SideTitle->Text = Tr(swapped ? "KeySets" : "Keys");
    _TopTitle->Text = Tr(swapped ? "Keys" : "KeySets");

    int editorWidth = 0;
    // isVisibleTo rather than isVisible, so the panel is measured even while the page itself is
    // hidden.
    if (_pnlEditor->isVisibleTo(this)) {
        editorWidth = std::max(
            {gbOptions->width(), gbLockDetails->width(), gbKeyDetails->width(), gbLegend->width()});
        int top = 0;
        for (QWidget* box : {static_cast<QWidget*>(gbOptions),
                             static_cast<QWidget*>(gbLockDetails),
                             static_cast<QWidget*>(gbKeyDetails),
                             static_cast<QWidget*>(_lblCodingProblem),
                             static_cast<QWidget*>(gbLegend)}) {
            if (box->isHidden())
                continue;
            // The problem label wraps, so its height follows from the panel's width; boxes keep
            // their laid-out heights. Hidden items take no room, and visible ones are 5 pixels
            // apart.
            const int height = box == _lblCodingProblem
                                   ? _lblCodingProblem->heightForWidth(editorWidth)
                                   : box->height();
            box->setGeometry(0, top, editorWidth, height);
            top += height + 5;
        }
        btnLinkDetails->adjustSize();
        // The panel starts 10 pixels below the link button, at the page's right edge.
        const int editorTop = btnLinkDetails->height() + 10;
        _pnlEditor->setGeometry(
            width() - editorWidth - 5, editorTop, editorWidth, std::max(0, height() - editorTop));
        // The extra 5 is the gap between the panel and the grid.
        editorWidth += 5;
    }
    btnLinkDetails->adjustSize();
    btnLinkDetails->move(width() - btnLinkDetails->width() - 5, 5);

    const int thickness = _TopTitle->Thickness();
    const int right = width() - editorWidth;
    // With the panel hidden the top title stops short of the link button at the top right, so the
    // button does not cover it.
    _TopTitle->setGeometry(
        thickness,
        0,
        std::max(0, right - thickness - (editorWidth ? 0 : btnLinkDetails->width() + 10)),
        thickness);
    _SideTitle->setGeometry(0, thickness, thickness, std::max(0, height() - thickness));
    if (m_grid) {
        // The grid is inset 5 pixels from the titles and from the page's edges.
        m_grid->setGeometry(thickness + 5,
                            thickness + 5,
                            std::max(0, right - thickness - 10),
                            std::max(0, height() - thickness - 10));
        // The swap button sits in the grid's top-left corner, in front.
        btnSwap->setParent(m_grid);
        btnSwap->setGeometry(1, 1, m_grid->HeaderSize(), m_grid->HeaderSize());
        // Changing a widget's parent hides it, so it is shown and raised on each placing.
        btnSwap->show();
        btnSwap->raise();
    }
    _TopTitle->update();
    _SideTitle->update();
}

void TpgKeyMatrix::resizeEvent(QResizeEvent* e)
{
    TfrmTumbralBase::resizeEvent(e);
    PlaceControls();
}

bool TpgKeyMatrix::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in any filtered line edit is swallowed, so it reaches neither the box nor the page.
    if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TpgKeyMatrix::keyPressEvent(QKeyEvent* e)
{
    // An embedded page neither closes on Escape nor accepts on Enter.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}
