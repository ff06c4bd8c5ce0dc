/*
 * Runs a four-page wizard on a QStackedWidget: the file page, the key grid, the lock grid and a
 * progress page. OpenWorkbook reads m_workbook and fills the sheet list, and Analyse or typing
 * fills the letter and corner edits that TypedMatrix reads back. ShowFieldPages builds one
 * TSheetLayout from the chosen sheet, the matrix and the swap flag, and resets both role vectors.
 * The two TSheetFieldModel grids read that layout and hold those vectors by reference. A short
 * click on a grid pops up a role menu whose actions call SetRole. Import packs the preset id, the
 * orientation, the matrix and both role vectors into RSheetImport.
 */
#include "ui/io/ufrmImportSpreadsheet.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uTranslateWidgets.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

// A strip that names an axis of the matrix: bold text, across or turned by 90 degrees.
class TTitleStrip : public QWidget
{
public:
    TTitleStrip(QWidget* parent, bool vertical)
        : QWidget(parent)
        , m_vertical(vertical)
    {
        QFont f = font();
        f.setBold(true);
        setFont(f);
        // The strip's depth is 1.2 font heights rounded to nearest, for example a 16-pixel font
        // gives int(19.2 + 0.5) = 19.
        const int depth = static_cast<int>(QFontMetrics(f).height() * 1.2 + 0.5);
        if (m_vertical)
            setFixedWidth(depth);
        else
            setFixedHeight(depth);
    }

    void SetText(const QString& text)
    {
        m_text = text;
        // The turned text needs its whole width along the strip.
        const int length = QFontMetrics(font()).horizontalAdvance(text) + 12;
        if (m_vertical)
            setMinimumHeight(length);
        else
            setMinimumWidth(length);
        update();
    }

    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Mid));
        p.setPen(palette().color(QPalette::WindowText));
        if (m_vertical) {
            // Moving the origin to the bottom-left and turning by -90 degrees makes the text read
            // upwards. In that turned frame x runs up the strip, so the text rectangle takes
            // height() as its width.
            p.translate(0, height());
            p.rotate(-90);
            p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_text);
        } else {
            p.drawText(rect(), Qt::AlignCenter, m_text);
        }
    }

private:
    bool m_vertical;
    QString m_text;
};

// The field page's grid over the sheet: a caption row with each header line's role, then one
// row per item with the text of its header lines.
class TSheetFieldModel : public QAbstractTableModel
{
public:
    // The roles are held by reference to the dialog's own vector, so SetRole's changes show after
    // RolesChanged, and the vector has to outlive the model.
    TSheetFieldModel(QObject* parent, bool locks, const std::vector<TSheetRole>& roles)
        : QAbstractTableModel(parent)
        , m_locks(locks)
        , m_roles(roles)
    {}

    void SetLayout(const TSheetLayout* layout)
    {
        // The reset brackets the pointer change so views drop their rows before the layout they
        // were reading goes away.
        beginResetModel();
        m_layout = layout;
        endResetModel();
    }

    // A role change alters the caption in row 0 and the background of the whole column, so every
    // cell is reported changed.
    void RolesChanged() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // There is one caption row plus one row per item, for example 5 items give 6 rows; without
        // a layout the grid is empty.
        return parent.isValid() || !m_layout ? 0 : m_layout->ItemCount(m_locks) + 1;
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_layout ? 0 : m_layout->HeaderLineCount(m_locks);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_layout || !index.isValid())
            return {};
        // A column beyond the role vector counts as NotUsed, so a vector shorter than the header
        // lines cannot be read out of range here.
        const TSheetRole lineRole = static_cast<size_t>(index.column()) < m_roles.size()
                                        ? m_roles[static_cast<size_t>(index.column())]
                                        : TSheetRole::NotUsed;
        const bool used = lineRole != TSheetRole::NotUsed;
        if (index.row() == 0) {
            switch (role) {
            case Qt::DisplayRole:
                return TrS(SheetRoleCaption(lineRole));
            case Qt::TextAlignmentRole:
                return int(Qt::AlignCenter);
            case Qt::ForegroundRole:
                return used ? QColor(Qt::black) : QColor(Qt::darkGray);
            case Qt::FontRole: {
                QFont f;
                f.setBold(true);
                return f;
            }
            default:
                return {};
            }
        }
        switch (role) {
        case Qt::DisplayRole:
            // Rows below the caption are shifted by one, so row 3 shows item 2's text for this
            // header line.
            return QString::fromStdString(
                m_layout->HeaderText(m_locks, index.row() - 1, index.column()));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            return used ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0);
        default:
            return {};
        }
    }

private:
    bool m_locks;
    const std::vector<TSheetRole>& m_roles;
    const TSheetLayout* m_layout = nullptr;
};

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // Without auto-default, pressing Enter in the wizard's edits does not click one of these
    // buttons.
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// These hold the menu actions' object names, indexed in step with SheetRoles(locks). The key list
// needs at least as many entries as SheetRoles(false) returns, and the lock list as many as
// SheetRoles(true).
const char* const kKeyMenu[] = {
    "_mnuKeyNotUsed", "_mnuKeyNumber", "_mnuKeyDescription", "_mnuKeyQuantity"};
const char* const kLockMenu[] = {"_mnuLockNotUsed",
                                 "_mnuLockNumber",
                                 "_mnuLockDescription",
                                 "_mnuLockPartNumber",
                                 "_mnuLockQuantity"};

} // namespace

TfrmImportSpreadsheet::TfrmImportSpreadsheet(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmImportSpreadsheet");
    _pc = new QStackedWidget(this);
    _pc->setObjectName("_pc");
    _tsFileName = new QWidget(_pc);
    _tsFileName->setObjectName("_tsFileName");
    _tsKeys = new QWidget(_pc);
    _tsKeys->setObjectName("_tsKeys");
    _tsLocks = new QWidget(_pc);
    _tsLocks->setObjectName("_tsLocks");
    _tsImport = new QWidget(_pc);
    _tsImport->setObjectName("_tsImport");
    for (QWidget* page : {_tsFileName, _tsKeys, _tsLocks, _tsImport})
        _pc->addWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(_pc);

    // The first page.
    lblFileName = MakeLabel(_tsFileName, "lblFileName");
    edtFileName = MakeEdit(_tsFileName, "edtFileName");
    _btnFind = MakeButton(_tsFileName, "_btnFind");
    _btnFind->setText("...");
    btnOpen = MakeButton(_tsFileName, "btnOpen");
    lblWorkSheet = MakeLabel(_tsFileName, "lblWorkSheet");
    cmbWorkSheet = new QComboBox(_tsFileName);
    cmbWorkSheet->setObjectName("cmbWorkSheet");
    btnAnalyse = MakeButton(_tsFileName, "btnAnalyse");
    lblLetter = MakeLabel(_tsFileName, "lblLetter");
    edtLetter = MakeEdit(_tsFileName, "edtLetter");
    lblTopLeft = MakeLabel(_tsFileName, "lblTopLeft");
    edtTopLeft = MakeEdit(_tsFileName, "edtTopLeft");
    lblBottomRight = MakeLabel(_tsFileName, "lblBottomRight");
    edtBottomRight = MakeEdit(_tsFileName, "edtBottomRight");
    lblSystemType = MakeLabel(_tsFileName, "lblSystemType");
    cmbSystemType = new QComboBox(_tsFileName);
    cmbSystemType->setObjectName("cmbSystemType");
    btnSwap = MakeButton(_tsFileName, "btnSwap");
    _TopTitle = new TTitleStrip(_tsFileName, false);
    _TopTitle->setObjectName("_TopTitle");
    _SideTitle = new TTitleStrip(_tsFileName, true);
    _SideTitle->setObjectName("_SideTitle");
    btnCancel = MakeButton(_tsFileName, "btnCancel");
    btnNext = MakeButton(_tsFileName, "btnNext");
    btnNext->setEnabled(false);
    // The letter and corner edits are capped at the width of 12 digits.
    for (QLineEdit* e : {edtLetter, edtTopLeft, edtBottomRight})
        e->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QString(12, '0')));

    auto* grid = new QGridLayout(_tsFileName);
    grid->addWidget(lblFileName, 0, 0);
    grid->addWidget(edtFileName, 0, 1, 1, 3);
    grid->addWidget(_btnFind, 0, 4);
    grid->addWidget(btnOpen, 0, 5);
    grid->addWidget(lblWorkSheet, 1, 0);
    grid->addWidget(cmbWorkSheet, 1, 1, 1, 3);
    grid->addWidget(btnAnalyse, 1, 5);
    grid->addWidget(lblSystemType, 2, 0);
    grid->addWidget(cmbSystemType, 2, 1, 1, 3);
    grid->addWidget(lblLetter, 3, 0);
    grid->addWidget(edtLetter, 3, 1);
    grid->addWidget(lblTopLeft, 4, 0);
    grid->addWidget(edtTopLeft, 4, 1);
    grid->addWidget(lblBottomRight, 4, 2);
    grid->addWidget(edtBottomRight, 4, 3);
    // The orientation: the strip above names the axis along the matrix columns, the strip at the
    // side the axis along its rows.
    auto* orientation = new QGridLayout();
    orientation->setSpacing(0);
    orientation->addWidget(_TopTitle, 0, 1);
    orientation->addWidget(_SideTitle, 1, 0);
    auto* corner = new QWidget(_tsFileName);
    // The empty corner gives the orientation block its size of 24 digits by 4 lines, with the
    // strips along its top and left edges.
    corner->setMinimumSize(QFontMetrics(font()).horizontalAdvance(QString(24, '0')),
                           4 * QFontMetrics(font()).height());
    orientation->addWidget(corner, 1, 1);
    grid->addLayout(orientation, 5, 1, 1, 3);
    grid->addWidget(btnSwap, 5, 5, Qt::AlignTop);
    grid->setRowStretch(6, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnNext);
    grid->addLayout(buttons, 7, 0, 1, 6);

    // Both grid pages have to be built before the connects below, because BuildGridPage is what
    // assigns btnBack, _btnNextLocks, _btnBackKeys and btnImport.
    BuildGridPage(_tsKeys, grdKeys, mnuKeys, false);
    BuildGridPage(_tsLocks, grdLocks, mnuLocks, true);
    _lblImporting = MakeLabel(_tsImport, "_lblImporting");
    _lblImporting->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(_tsImport))->addWidget(_lblImporting);

    // The system types: the prompt, then every preset with its id.
    cmbSystemType->addItem(Tr("SelectASystemType"), QVariant::fromValue<qlonglong>(0));
    const std::string last = Global().GetSetting("LastSystemType");
    for (const auto& [name, id] : Global().PresetItems()) {
        cmbSystemType->addItem(QString::fromStdString(name), QVariant::fromValue<qlonglong>(id));
        if (name == last)
            cmbSystemType->setCurrentIndex(cmbSystemType->count() - 1);
    }

    // Steps that read files or the sheet run inside Guarded; Swap and the page switches only
    // change local state and do not.
    connect(_btnFind, &QPushButton::clicked, this, [this] { Guarded([this] { FindFile(); }); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { Guarded([this] { OpenWorkbook(); }); });
    connect(btnAnalyse, &QPushButton::clicked, this, [this] { Guarded([this] { Analyse(); }); });
    connect(btnSwap, &QPushButton::clicked, this, [this] { Swap(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        btnNext, &QPushButton::clicked, this, [this] { Guarded([this] { ShowFieldPages(); }); });
    connect(btnBack, &QPushButton::clicked, this, [this] { _pc->setCurrentWidget(_tsFileName); });
    connect(
        _btnNextLocks, &QPushButton::clicked, this, [this] { _pc->setCurrentWidget(_tsLocks); });
    connect(_btnBackKeys, &QPushButton::clicked, this, [this] { _pc->setCurrentWidget(_tsKeys); });
    // Import calls Guarded itself so that it can return to the lock page on failure.
    connect(btnImport, &QPushButton::clicked, this, [this] { Import(); });
    for (QLineEdit* e : {edtLetter, edtTopLeft, edtBottomRight})
        connect(e, &QLineEdit::textEdited, this, [this] { RefreshView(); });
    connect(cmbWorkSheet, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    connect(cmbSystemType, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    // The starting size is 70 digits wide and 26 lines tall in the dialog's font.
    resize(QFontMetrics(font()).horizontalAdvance(QString(70, '0')),
           26 * QFontMetrics(font()).height());
    InitializeForm();
}

TfrmImportSpreadsheet::~TfrmImportSpreadsheet() = default;

void TfrmImportSpreadsheet::BuildGridPage(QWidget* page,
                                          QTableView*& grid,
                                          QMenu*& menu,
                                          bool locks)
{
    grid = new QTableView(page);
    grid->setObjectName(locks ? "grdLocks" : "grdKeys");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The dialog filters the viewport's mouse events, and eventFilter turns short clicks into the
    // role menu.
    grid->viewport()->installEventFilter(this);
    // The model gets the role vector matching its grid, and the grid and menu are handed back
    // through the reference parameters.
    auto* model = new TSheetFieldModel(this, locks, locks ? m_lockRoles : m_keyRoles);
    grid->setModel(model);
    (locks ? m_lockModel : m_keyModel) = model;
    menu = new QMenu(this);
    menu->setObjectName(locks ? "mnuLocks" : "mnuKeys");
    const std::vector<TSheetRole> roles = SheetRoles(locks);
    for (size_t i = 0; i < roles.size(); ++i) {
        const TSheetRole role = roles[i];
        QAction* action = menu->addAction(TrS(SheetRoleCaption(role)));
        // Action i takes the name at index i, so the name lists must be at least as long as the
        // role list.
        action->setObjectName(locks ? kLockMenu[i] : kKeyMenu[i]);
        // Each action captures its role by value; SetRole then applies that role to whichever
        // column is current when the action fires.
        connect(action, &QAction::triggered, this, [this, locks, role] { SetRole(locks, role); });
    }
    // On the lock page back is "_btnBackKeys" and next is "btnImport"; on the key page they are
    // "btnBack" and "_btnNextLocks".
    QPushButton* back = MakeButton(page, locks ? "_btnBackKeys" : "btnBack");
    QPushButton* next = MakeButton(page, locks ? "btnImport" : "_btnNextLocks");
    if (locks) {
        _btnBackKeys = back;
        btnImport = next;
    } else {
        btnBack = back;
        _btnNextLocks = next;
    }
    auto* title = new QLabel(page);
    title->setObjectName(locks ? "_lblLocksTitle" : "_lblKeysTitle");
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(next);
    layout->addLayout(buttons);
}

bool TfrmImportSpreadsheet::eventFilter(QObject* watched, QEvent* event)
{
    const bool keys = watched == grdKeys->viewport();
    if (keys || watched == grdLocks->viewport()) {
        // The cast is only read after the event type has been checked as a mouse press or release.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press starts the timer, and only a left release within 250 ms opens the menu, so a
        // longer press, as in a drag, does not. Invalidating the timer stops a later release from
        // reusing the same press.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_pressed.start();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton
                   && m_pressed.isValid() && m_pressed.elapsed() <= 250) {
            // A short click: the role menu of the grid, for the column clicked.
            m_pressed.invalidate();
            QTableView* grid = keys ? grdKeys : grdLocks;
            // The clicked cell becomes current so SetRole acts on its column; a click outside the
            // cells keeps the previous current index.
            const QModelIndex at = grid->indexAt(mouse->position().toPoint());
            if (at.isValid())
                grid->setCurrentIndex(at);
            (keys ? mnuKeys : mnuLocks)->popup(mouse->globalPosition().toPoint());
        }
    }
    // The base filter's result is returned, so the view still handles the click itself.
    return TfrmTumbralBase::eventFilter(watched, event);
}

void TfrmImportSpreadsheet::FindFile()
{
    TFileDialogRequest request;
    request.Name = "dlgOpenSpreadsheet";
    request.Filter = "All (*.ods *.xlsx *.xls);;LibreOffice/OpenOffice (*.ods);;Microsoft OOXML "
                     "(*.xlsx);;Excel (*.xls)";
    // This dialog always opens in the stored open folder, whatever the box holds.
    request.Directory = OpenDialogFolder(Global());
    const std::string chosen = GlobalFileDialogs().Choose(this, request);
    if (!chosen.empty())
        edtFileName->setText(QString::fromStdString(chosen));
}

void TfrmImportSpreadsheet::OpenWorkbook()
{
    const std::string name = edtFileName->text().toStdString();
    // Everything from the previous workbook is cleared before reading, so a failed read leaves no
    // workbook, no layout and an empty sheet list.
    m_layout.reset();
    m_keyModel->SetLayout(nullptr);
    m_lockModel->SetLayout(nullptr);
    m_workbook.reset();
    m_openedName.clear();
    // The sheet index is kept so that reopening selects the same position when it still exists;
    // otherwise the last sheet is chosen. For example, index 2 with only two sheets gives index 1.
    const int previous = cmbWorkSheet->currentIndex();
    {
        // The blocker stops the clearing from firing currentIndexChanged and running RefreshView
        // halfway through the change.
        const QSignalBlocker block(cmbWorkSheet);
        cmbWorkSheet->clear();
    }
    try {
        m_workbook = ReadWorkbook(name);
    } catch (...) {
        // Buttons are refreshed for the emptied state before the error goes on to Guarded.
        RefreshView();
        throw;
    }
    m_openedName = name;
    {
        const QSignalBlocker block(cmbWorkSheet);
        for (const TWorksheet& s : m_workbook->Sheets)
            cmbWorkSheet->addItem(QString::fromStdString(s.Name));
        const int count = cmbWorkSheet->count();
        // With no sheets, count is 0 and the index becomes -1, leaving no selection.
        cmbWorkSheet->setCurrentIndex(previous >= 0 && previous < count ? previous : count - 1);
    }
    RefreshView();
}

const TWorksheet* TfrmImportSpreadsheet::ChosenSheet() const
{
    if (!m_workbook || m_workbook->Sheets.empty())
        return nullptr;
    const int at = cmbWorkSheet->currentIndex();
    // An out-of-range combo index falls back to the last sheet; nullptr comes only from having no
    // workbook or no sheets.
    if (at < 0 || at >= static_cast<int>(m_workbook->Sheets.size()))
        return &m_workbook->Sheets.back();
    return &m_workbook->Sheets[static_cast<size_t>(at)];
}

void TfrmImportSpreadsheet::Analyse()
{
    const TWorksheet* sheet = ChosenSheet();
    if (!sheet)
        return;
    // The typed letter and the opened file name go to AnalyseSheet, and its result overwrites the
    // letter and corner edits.
    ShowMatrix(AnalyseSheet(*sheet, edtLetter->text().toStdString(), m_openedName));
    RefreshView();
}

void TfrmImportSpreadsheet::ShowMatrix(const RSheetMatrix& m)
{
    edtLetter->setText(QString::fromStdString(m.Letter));
    // A negative row means no corner was found, and the edit is left empty.
    edtTopLeft->setText(m.FirstRow < 0 ? QString()
                                       : QString::fromStdString(CellRef(m.FirstRow, m.FirstCol)));
    edtBottomRight->setText(m.LastRow < 0 ? QString()
                                          : QString::fromStdString(CellRef(m.LastRow, m.LastCol)));
}

RSheetMatrix TfrmImportSpreadsheet::TypedMatrix() const
{
    RSheetMatrix m;
    m.Letter = edtLetter->text().toStdString();
    // A corner that cannot be parsed becomes -1, the same form ShowMatrix shows as an empty edit.
    if (!ParseCellRef(edtTopLeft->text().toStdString(), m.FirstRow, m.FirstCol))
        m.FirstRow = m.FirstCol = -1;
    if (!ParseCellRef(edtBottomRight->text().toStdString(), m.LastRow, m.LastCol))
        m.LastRow = m.LastCol = -1;
    return m;
}

void TfrmImportSpreadsheet::Swap()
{
    m_swapped = !m_swapped;
    RefreshView();
}

void TfrmImportSpreadsheet::RefreshView()
{
    // This returns until the controls exist, in case a refresh comes before the constructor has
    // built them.
    if (!btnNext)
        return;
    _TopTitle->SetText(Tr(m_swapped ? "KeySets" : "Keys"));
    _SideTitle->SetText(Tr(m_swapped ? "Keys" : "KeySets"));
    btnAnalyse->setEnabled(m_workbook != nullptr);
    // Next needs an open workbook, a sheet, a usable typed matrix and a preset other than the id-0
    // prompt.
    btnNext->setEnabled(m_workbook && ChosenSheet() && SheetMatrixUsable(TypedMatrix())
                        && cmbSystemType->currentData().toLongLong() != 0);
    // These captions are set on every refresh rather than once.
    _lblImporting->setText(Tr("Progress_Importing"));
    _btnNextLocks->setText(Tr("frmImportSpreadsheet._btnNextLocks.Caption"));
    _btnBackKeys->setText(Tr("frmImportSpreadsheet._btnBackKeys.Caption"));
    if (auto* l = _tsKeys->findChild<QLabel*>("_lblKeysTitle"))
        l->setText(Tr("Keys"));
    if (auto* l = _tsLocks->findChild<QLabel*>("_lblLocksTitle"))
        l->setText(Tr("KeySets"));
}

void TfrmImportSpreadsheet::ArrangeControls() {}

void TfrmImportSpreadsheet::ShowFieldPages()
{
    const TWorksheet* sheet = ChosenSheet();
    const RSheetMatrix m = TypedMatrix();
    if (!sheet || !SheetMatrixUsable(m))
        return;
    // The models are detached before the old layout is replaced, so they never read it after it is
    // destroyed.
    m_keyModel->SetLayout(nullptr);
    m_lockModel->SetLayout(nullptr);
    m_layout = std::make_unique<TSheetLayout>(*sheet, m, m_swapped);
    // Both role vectors are refilled as NotUsed, one entry per header line of the new layout, so
    // roles from an earlier matrix never carry over.
    m_keyRoles.assign(static_cast<size_t>(m_layout->HeaderLineCount(false)), TSheetRole::NotUsed);
    m_lockRoles.assign(static_cast<size_t>(m_layout->HeaderLineCount(true)), TSheetRole::NotUsed);
    m_keyModel->SetLayout(m_layout.get());
    m_lockModel->SetLayout(m_layout.get());
    _pc->setCurrentWidget(_tsKeys);
}

void TfrmImportSpreadsheet::SetRole(bool locks, TSheetRole role)
{
    QTableView* grid = locks ? grdLocks : grdKeys;
    std::vector<TSheetRole>& roles = locks ? m_lockRoles : m_keyRoles;
    // Without a current cell the role goes to column 0; a column outside the vector is ignored.
    const int col = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
    if (col < 0 || col >= static_cast<int>(roles.size()))
        return;
    roles[static_cast<size_t>(col)] = role;
    (locks ? m_lockModel : m_keyModel)->RolesChanged();
    grid->viewport()->update();
}

void TfrmImportSpreadsheet::Import()
{
    const TWorksheet* sheet = ChosenSheet();
    if (!sheet || !m_layout)
        return;
    RSheetImport options;
    options.PresetId = cmbSystemType->currentData().toLongLong();
    options.Swapped = m_swapped;
    options.Matrix = m_layout->Matrix();
    options.KeyRoles = m_keyRoles;
    options.LockRoles = m_lockRoles;
    _pc->setCurrentWidget(_tsImport);
    // Excluding user input lets the progress page paint before the long import without accepting
    // clicks meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool done = Guarded([&] {
        ImportSheet(*sheet, options, Global().ProjectFile());
        // The preset name is saved only after ImportSheet returns, so a failed import leaves the
        // setting unchanged.
        Global().SetSetting("LastSystemType", cmbSystemType->currentText().toStdString());
    });
    if (done) {
        accept();
        return;
    }
    // On failure the wizard goes back to the lock page with all choices kept.
    _pc->setCurrentWidget(_tsLocks);
}
