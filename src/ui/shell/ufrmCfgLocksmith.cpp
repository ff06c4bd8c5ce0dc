/*
 * Implements the locksmith settings window. Load fills the language list and the boxes from the
 * global settings, and the price and time boxes are checked as they are typed. Accept gathers
 * every value into one list for WriteLocksmithSettings. Memo text is converted between the CR LF
 * breaks that are stored and the LF breaks the editor uses. ArrangeControls places everything by
 * hand, giving the three group boxes one common width and growing the window to fit.
 * RetranslateOpenWindows retranslates the application and has each form lay itself out again.
 */
#include "ui/shell/ufrmCfgLocksmith.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uLocksmithSettings.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString Setting(const char* name)
{
    return QString::fromStdString(Global().GetSetting(name));
}

// Line breaks as the memo shows them (LF), from what is stored (CR LF).
QString MemoText(const char* name)
{
    // CR LF is replaced first, so that the pair becomes one break instead of two; a lone CR then
    // becomes LF. For example, "a\r\nb\rc" shows as three lines.
    return Setting(name).replace("\r\n", "\n").replace('\r', '\n');
}

// A memo's text as stored: every line break CR LF.
std::string StoredMemo(const QPlainTextEdit* memo)
{
    return WithCrLf(memo->toPlainText().toStdString());
}

} // namespace

TfrmCfgLocksmith::TfrmCfgLocksmith(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmCfgLocksmith");
    // The factories take the parent, so each control lands inside its group box.
    auto label = [](QWidget* parent, const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        SetBorderSpacingAround(l, 2);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        SetBorderSpacingAround(e, 2);
        return e;
    };
    auto memo = [](QWidget* parent, const char* name) {
        auto* m = new QPlainTextEdit(parent);
        m->setObjectName(name);
        // Tab moves to the next control instead of typing a tab into the address.
        m->setTabChangesFocus(true);
        return m;
    };

    gbPreferences = new QGroupBox(this);
    gbPreferences->setObjectName("gbPreferences");
    lblLanguage = label(gbPreferences, "lblLanguage");
    cbxLanguage = new QComboBox(gbPreferences);
    cbxLanguage->setObjectName("cbxLanguage");
    cbxLanguage->setEditable(false);
    SetBorderSpacingAround(cbxLanguage, 2);
    lblDefaultPath = label(gbPreferences, "lblDefaultPath");
    edtDefaultPath = edit(gbPreferences, "edtDefaultPath");
    // The folder button is an action at the trailing edge of the box. Its choice runs inside
    // Guarded.
    actSelectDefaultPath = edtDefaultPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                     QLineEdit::TrailingPosition);
    actSelectDefaultPath->setObjectName("actSelectDefaultPath");
    connect(actSelectDefaultPath, &QAction::triggered, this, [this] {
        Guarded([this] { ChooseDefaultPath(); });
    });

    gbLocksmithDetails = new QGroupBox(this);
    gbLocksmithDetails->setObjectName("gbLocksmithDetails");
    lblCompanyName = label(gbLocksmithDetails, "lblCompanyName");
    edtCompanyName = edit(gbLocksmithDetails, "edtCompanyName");
    lblPhoneNumber = label(gbLocksmithDetails, "lblPhoneNumber");
    edtPhoneNumber = edit(gbLocksmithDetails, "edtPhoneNumber");
    lblSalesTaxNumber = label(gbLocksmithDetails, "lblSalesTaxNumber");
    edtSalesTaxNumber = edit(gbLocksmithDetails, "edtSalesTaxNumber");
    lblEmail = label(gbLocksmithDetails, "lblEmail");
    edtEmail = edit(gbLocksmithDetails, "edtEmail");
    lblWebPageUrl = label(gbLocksmithDetails, "lblWebPageUrl");
    edtWebPageUrl = edit(gbLocksmithDetails, "edtWebPageUrl");
    lblPostalAddress = label(gbLocksmithDetails, "lblPostalAddress");
    memPostalAddress = memo(gbLocksmithDetails, "memPostalAddress");
    lblPhysicalAddress = label(gbLocksmithDetails, "lblPhysicalAddress");
    memPhysicalAddress = memo(gbLocksmithDetails, "memPhysicalAddress");

    gbJobDefaults = new QGroupBox(this);
    gbJobDefaults->setObjectName("gbJobDefaults");
    lblKeyPrice = label(gbJobDefaults, "lblKeyPrice");
    edtKeyPrice = edit(gbJobDefaults, "edtKeyPrice");
    lblLockPrice = label(gbJobDefaults, "lblLockPrice");
    edtLockPrice = edit(gbJobDefaults, "edtLockPrice");
    lblLabourPrice = label(gbJobDefaults, "lblLabourPrice");
    edtLabourPrice = edit(gbJobDefaults, "edtLabourPrice");
    lblCutMinutes = label(gbJobDefaults, "lblCutMinutes");
    edtCutMinutes = edit(gbJobDefaults, "edtCutMinutes");
    lblPinMinutes = label(gbJobDefaults, "lblPinMinutes");
    edtPinMinutes = edit(gbJobDefaults, "edtPinMinutes");
    lblFitMinutes = label(gbJobDefaults, "lblFitMinutes");
    edtFitMinutes = edit(gbJobDefaults, "edtFitMinutes");
    // Prices and times are right-aligned and checked again on every change of text, so a bad value
    // turns red at once.
    for (QLineEdit* e :
         {edtKeyPrice, edtLockPrice, edtLabourPrice, edtCutMinutes, edtPinMinutes, edtFitMinutes}) {
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::textChanged, this, [this, e] { CheckJobDefault(e); });
    }

    _pnlControl = new QWidget(this);
    _pnlControl->setObjectName("_pnlControl");
    btnOk = new QPushButton(_pnlControl);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnAbort = new QPushButton(_pnlControl);
    btnAbort->setObjectName("btnAbort");
    btnAbort->setAutoDefault(false);
    SetBorderSpacingAround(btnOk, 5);
    SetBorderSpacingAround(btnAbort, 5);
    // If Accept raises, accept() is never reached and the window stays open.
    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { Accept(); }); });
    // Abort writes nothing.
    connect(btnAbort, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    for (QGroupBox* box : {gbPreferences, gbLocksmithDetails, gbJobDefaults})
        SetInnerBorder(box, 6);
    // Load runs before InitializeForm, so the controls hold their settings before the form is
    // first set up.
    Load();
    InitializeForm();
}

void TfrmCfgLocksmith::Load()
{
    // The entries come from the translator. The stored language, or the translator's current one
    // when none is stored, selects the entry. With neither, no entry is selected, which Accept
    // reads as leaving the language alone.
    const std::vector<std::string> entries = LanguageEntries(TumbralTranslator());
    cbxLanguage->clear();
    for (const auto& entry : entries)
        cbxLanguage->addItem(QString::fromStdString(entry));
    std::string current = Global().GetSetting("Language");
    if (current.empty())
        current = TumbralTranslator().LanguageCode();
    cbxLanguage->setCurrentIndex(current.empty() ? -1 : LanguageEntryIndex(entries, current));

    // Some stored names differ from the box names: edtPhoneNumber is Phone and edtWebPageUrl is
    // Url. The same pairs appear again in Accept, so both tables must change together.
    const std::pair<QLineEdit*, const char*> edits[] = {{edtDefaultPath, "DefaultPath"},
                                                        {edtCompanyName, "CompanyName"},
                                                        {edtPhoneNumber, "Phone"},
                                                        {edtSalesTaxNumber, "SalesTaxNumber"},
                                                        {edtEmail, "Email"},
                                                        {edtWebPageUrl, "Url"},
                                                        {edtKeyPrice, "KeyPrice"},
                                                        {edtLockPrice, "LockPrice"},
                                                        {edtLabourPrice, "LabourPrice"},
                                                        {edtCutMinutes, "CutMinutes"},
                                                        {edtPinMinutes, "PinMinutes"},
                                                        {edtFitMinutes, "FitMinutes"}};
    for (const auto& [e, name] : edits)
        e->setText(Setting(name));
    memPostalAddress->setPlainText(MemoText("Locksmith.Postal"));
    memPhysicalAddress->setPlainText(MemoText("Locksmith.Physical"));
}

void TfrmCfgLocksmith::ChooseDefaultPath()
{
    TFileDialogRequest request;
    request.Name = "dlgDefaultPath";
    // Asks for a folder, starting at the path now in the box. An empty result leaves the box as it
    // was.
    request.Folder = true;
    request.Directory = edtDefaultPath->text().toStdString();
    const std::string folder = GlobalFileDialogs().Choose(this, request);
    if (!folder.empty())
        edtDefaultPath->setText(QString::fromStdString(folder));
}

bool TfrmCfgLocksmith::CheckJobDefault(QLineEdit* edit)
{
    const std::string text = edit->text().toStdString();
    std::string stored;
    bool valid = true;
    std::string code;
    // An empty box is valid and gets no tooltip. Otherwise the three price boxes are parsed as
    // prices and the others as minutes, each with its own error phrase.
    if (!text.empty()) {
        const bool price = edit == edtKeyPrice || edit == edtLockPrice || edit == edtLabourPrice;
        valid = price ? ParsePrice(text, stored) : ParseMinutes(text, stored);
        code = price ? "ERROR_InvalidPrice" : "ERROR_InvalidMinutes";
    }
    // The normal colours come from the application palette, so a box can turn back from red.
    QPalette normal = QApplication::palette(edit);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, valid ? normal.color(QPalette::Base) : QColor(255, 0, 0));
    p.setColor(QPalette::Text, valid ? normal.color(QPalette::Text) : QColor(255, 255, 255));
    edit->setPalette(p);
    // A refused box shows the translated error with the typed text filled in. A valid box loses
    // the tooltip.
    edit->setToolTip(valid ? QString()
                           : QString::fromStdString(TumbralFormat(Translate(code), {text})));
    return valid;
}

bool TfrmCfgLocksmith::CheckJobDefaults()
{
    QLineEdit* firstRefused = nullptr;
    // Every box is checked, not only up to the first failure, so all bad boxes turn red. The focus
    // goes to the first bad one in this order.
    for (QLineEdit* e :
         {edtKeyPrice, edtLockPrice, edtLabourPrice, edtCutMinutes, edtPinMinutes, edtFitMinutes})
        if (!CheckJobDefault(e) && !firstRefused)
            firstRefused = e;
    if (firstRefused)
        firstRefused->setFocus();
    return firstRefused == nullptr;
}

void TfrmCfgLocksmith::Accept()
{
    // A refused price or time turns its box red and takes the focus; the writer below then says
    // why in the error box, and writes nothing.
    const bool valid = CheckJobDefaults();
    // Every setting goes to the writer in a single list of name and value pairs.
    std::vector<RNameValue> values;
    // Without a language list (no language database) the language stays as it is.
    std::string language;
    if (cbxLanguage->currentIndex() >= 0) {
        // The selected entry is turned back into its language code, which is stored here and
        // applied after a successful write.
        language = LanguageEntryCode(cbxLanguage->currentText().toStdString());
        values.push_back({"Language", language});
    }
    const std::pair<const char*, QLineEdit*> edits[] = {{"DefaultPath", edtDefaultPath},
                                                        {"CompanyName", edtCompanyName},
                                                        {"Phone", edtPhoneNumber},
                                                        {"SalesTaxNumber", edtSalesTaxNumber},
                                                        {"Email", edtEmail},
                                                        {"Url", edtWebPageUrl}};
    for (const auto& [name, e] : edits)
        values.push_back({name, e->text().toStdString()});
    // Memos are stored with CR LF breaks, which MemoText undoes on load.
    values.push_back({"Locksmith.Postal", StoredMemo(memPostalAddress)});
    values.push_back({"Locksmith.Physical", StoredMemo(memPhysicalAddress)});
    const std::pair<const char*, QLineEdit*> defaults[] = {{"KeyPrice", edtKeyPrice},
                                                           {"LockPrice", edtLockPrice},
                                                           {"LabourPrice", edtLabourPrice},
                                                           {"CutMinutes", edtCutMinutes},
                                                           {"PinMinutes", edtPinMinutes},
                                                           {"FitMinutes", edtFitMinutes}};
    for (const auto& [name, e] : defaults)
        values.push_back({name, e->text().toStdString()});
    WriteLocksmithSettings(Global(), TumbralTranslator(), values);
    // While any box is refused, the language is not switched and the window stays open.
    if (!valid)
        return;
    // Every open form is retranslated before this window closes.
    if (!language.empty()) {
        TumbralTranslator().SetLanguage(language);
        RetranslateOpenWindows();
    }
    accept();
}

void TfrmCfgLocksmith::TranslateForm()
{
    // Layout follows translation, because caption widths change with the language.
    TranslateTree(this);
    ArrangeControls();
}

void TfrmCfgLocksmith::resizeEvent(QResizeEvent* e)
{
    TfrmTumbralBase::resizeEvent(e);
    // Each resize reruns the layout, so the boxes stretch to the new width.
    ArrangeControls();
}

void TfrmCfgLocksmith::ArrangeControls()
{
    // Skips calls made before btnAbort, the last control built, exists. It also skips re-entry
    // while arranging, such as from the resize at the end of this method.
    if (!btnAbort || m_arranging)
        return;
    m_arranging = true;
    const QFontMetrics metrics(font());
    // Widths are multiples of the advance of '0', so they scale with the font.
    const int zero = metrics.horizontalAdvance('0');
    const int margin = 5;

    // Each box is laid out at its least size first; the controls' column then stretches to the
    // width of the widest box (or of the window, when it was made wider).
    for (QLineEdit* e : {edtDefaultPath,
                         edtCompanyName,
                         edtPhoneNumber,
                         edtSalesTaxNumber,
                         edtEmail,
                         edtWebPageUrl})
        e->setFixedWidth(40 * zero);
    cbxLanguage->setFixedWidth(20 * zero);
    for (QLineEdit* e :
         {edtKeyPrice, edtLockPrice, edtLabourPrice, edtCutMinutes, edtPinMinutes, edtFitMinutes})
        e->setFixedWidth(12 * zero);

    TQtLayout preferences;
    preferences.AddRow({lblLanguage, cbxLanguage});
    preferences.AddRow({lblDefaultPath, edtDefaultPath});
    preferences.SetRowAlignment(TLayoutAlign::Centre, -1);
    preferences.Arrange(gbPreferences);

    TQtLayout details;
    details.AddRow({lblCompanyName, edtCompanyName});
    details.AddRow({lblPhoneNumber, edtPhoneNumber});
    details.AddRow({lblSalesTaxNumber, edtSalesTaxNumber});
    details.AddRow({lblEmail, edtEmail});
    details.AddRow({lblWebPageUrl, edtWebPageUrl});
    details.SetRowAlignment(TLayoutAlign::Centre, -1);
    // The details grid is only measured here. Its total width and height feed the common box width
    // and the position of the memos below.
    details.Measure();

    TQtLayout jobs;
    jobs.AddRow({lblKeyPrice, edtKeyPrice, lblCutMinutes, edtCutMinutes});
    jobs.AddRow({lblLockPrice, edtLockPrice, lblPinMinutes, edtPinMinutes});
    jobs.AddRow({lblLabourPrice, edtLabourPrice, lblFitMinutes, edtFitMinutes});
    jobs.SetRowAlignment(TLayoutAlign::Centre, -1);
    // Column 2 holds the minute captions, aligned to their end so they sit against their boxes.
    // The extra spacing sets them apart from the price column.
    jobs.SetColumnAlignment(TLayoutAlign::End, 2);
    for (QLabel* l : {lblCutMinutes, lblPinMinutes, lblFitMinutes})
        SetBorderSpacing(l, 20, 2, 2, 2, 2);
    jobs.Arrange(gbJobDefaults);

    // The frame width is taken from gbPreferences and used for all three boxes.
    const int frameWidth = gbPreferences->width() - gbPreferences->contentsRect().width();
    // inner is the widest of the contents and the window. For example, contents of 300, 420 + 6
    // and 280, in a 500-pixel window with a 10-pixel frame, give max(300, 426, 280, 480) = 480.
    const int inner = std::max({gbPreferences->contentsRect().width(),
                                details.Grid().TotalWidth() + 6,
                                gbJobDefaults->contentsRect().width(),
                                width() - 2 * margin - frameWidth});
    const int boxWidth = inner + frameWidth;

    // The controls' column stretches to the box.
    for (QWidget* c : std::initializer_list<QWidget*>{cbxLanguage,
                                                      edtDefaultPath,
                                                      edtCompanyName,
                                                      edtPhoneNumber,
                                                      edtSalesTaxNumber,
                                                      edtEmail,
                                                      edtWebPageUrl}) {
        // left is the control's offset within its box's contents. The control is widened to end 8
        // pixels before the inner edge and is never narrowed: with inner 480 and left 100 it
        // becomes 372 pixels unless it is already wider.
        const int left = c->geometry().left() - c->parentWidget()->contentsRect().left();
        c->setFixedWidth(std::max(c->width(), inner - 6 - 2 - left));
    }

    // The addresses side by side below, 5 pixels lower, with a gap between them.
    const QRect client = gbLocksmithDetails->contentsRect();
    const int gap = 2 * margin;
    // The two memos share the inner width less 6 pixels on each side and the gap. For example,
    // inner 480 gives (480 - 12 - 10) / 2 = 229 pixels each.
    const int memoWidth = (inner - 2 * 6 - gap) / 2;
    // The captions start margin pixels below the details grid. The memos start 2 pixels below the
    // taller caption.
    const int captionTop = details.Grid().TotalHeight() + margin;
    lblPostalAddress->adjustSize();
    lblPhysicalAddress->adjustSize();
    const int captionHeight = std::max(lblPostalAddress->height(), lblPhysicalAddress->height());
    const int memoTop = captionTop + captionHeight + 2;
    // Each memo is five text lines high plus 10 pixels.
    const int memoHeight = 5 * metrics.lineSpacing() + 10;
    lblPostalAddress->move(client.left() + 6, client.top() + captionTop);
    lblPhysicalAddress->move(client.left() + 6 + memoWidth + gap, client.top() + captionTop);
    memPostalAddress->setGeometry(client.left() + 6, client.top() + memoTop, memoWidth, memoHeight);
    memPhysicalAddress->setGeometry(
        client.left() + 6 + memoWidth + gap, client.top() + memoTop, memoWidth, memoHeight);
    // The details box height is its frame (height minus contents height) plus everything down to
    // the bottom of the memos, plus 6.
    const int detailsHeight =
        (gbLocksmithDetails->height() - client.height()) + memoTop + memoHeight + 6;

    // The boxes are stacked from the top, margin pixels apart and all boxWidth wide. The
    // preferences and job boxes keep the heights their Arrange gave them.
    int top = margin;
    gbPreferences->setGeometry(margin, top, boxWidth, gbPreferences->height());
    top += gbPreferences->height() + margin;
    gbLocksmithDetails->setGeometry(margin, top, boxWidth, detailsHeight);
    top += detailsHeight + margin;
    gbJobDefaults->setGeometry(margin, top, boxWidth, gbJobDefaults->height());
    top += gbJobDefaults->height() + margin;

    {
        TQtLayout buttons;
        buttons.AddRow({btnOk, btnAbort});
        buttons.Arrange(_pnlControl);
    }
    // The button panel is aligned to the right edge of the boxes.
    _pnlControl->move(margin + boxWidth - _pnlControl->width(), top);
    top += _pnlControl->height() + margin;

    // The window grows to hold everything, and never shrinks.
    const QSize needed(boxWidth + 2 * margin, top);
    // expandedTo keeps the larger value of each dimension. For example, a needed size of 520×610
    // against a minimum of 600×400 gives a minimum of 600×610.
    setMinimumSize(needed.expandedTo(minimumSize()));
    if (width() < needed.width() || height() < needed.height())
        resize(size().expandedTo(needed));
    m_arranging = false;
}

void RetranslateOpenWindows()
{
    TranslateApplication();
    // Every form of the program, outer before inner, lays its new captions out again.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        std::vector<TfrmTumbralBase*> forms;
        // A top-level widget that is not a form still has its child forms found below.
        if (auto* form = qobject_cast<TfrmTumbralBase*>(top))
            forms.push_back(form);
        for (TfrmTumbralBase* form : top->findChildren<TfrmTumbralBase*>())
            forms.push_back(form);
        for (TfrmTumbralBase* form : forms)
            form->TranslateForm();
    }
}
