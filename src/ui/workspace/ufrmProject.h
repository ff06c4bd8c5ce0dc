#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <QKeySequence>

#include <array>

class QPushButton;
class QStackedWidget;
class TpgGeneral;
class TpgHardware;
class TpgJobs;
class TpgKeySystem;
class TpgKeyMatrix;
class TpgKeys;
class TpgLocks;
class TpgReleases;
class TShapeOutline;

// The workspace of the open project: a column of page buttons and the pages, each a form of
// its own embedded in a sheet of a page control whose tabs are hidden.
class TfrmProject : public TfrmTumbralBase
{
    Q_OBJECT

public:
    // Sheets of the page control, in its order.
    enum TSheet
    {
        tsGeneral,
        tsHardware,
        tsKeyMatrix,
        tsKeySystem,
        tsKeys,
        tsLocks,
        tsReleases,
        tsJobs,
        kSheetCount
    };

    explicit TfrmProject(QWidget* parent = nullptr);
    ~TfrmProject() override;

    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;
    void ReloadPages();

    // Shows a page as its button would.
    void ShowPage(TSheet sheet);
    TSheet ActivePage() const;

    QPushButton* PageButton(TSheet sheet) const;
    // The page's shortcut (Ctrl+1 for the first page button); empty for a page not built.
    QKeySequence PageShortcut(TSheet sheet) const;

    TpgGeneral* GeneralPage() const { return m_pgGeneral; }

    TpgHardware* HardwarePage() const { return m_pgHardware; }

    TpgKeySystem* KeySystemPage() const { return m_pgKeySystem; }

    TpgKeyMatrix* KeyMatrixPage() const { return m_pgKeyMatrix; }

    TpgKeys* KeysPage() const { return m_pgKeys; }

    TpgLocks* LocksPage() const { return m_pgLocks; }

    TpgReleases* ReleasesPage() const { return m_pgReleases; }

    TpgJobs* JobsPage() const { return m_pgJobs; }

    QWidget* CurrentTabOutline() const;
    QColor OutlineColour() const;

    // The colour check of the outline against the button panel.
    void CheckOutlineColour();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPages();
    void PageButtonClick(TSheet sheet);
    void PageChanged();

    QWidget* _pnlPageButtons = nullptr;
    TShapeOutline* shpCurrentTab = nullptr;
    QStackedWidget* _pc = nullptr;
    // Buttons in panel order, each with the sheet it shows.
    std::array<std::pair<QPushButton*, TSheet>, kSheetCount> m_buttons{};
    std::array<QWidget*, kSheetCount> m_sheets{};
    TpgGeneral* m_pgGeneral = nullptr;
    TpgHardware* m_pgHardware = nullptr;
    TpgKeySystem* m_pgKeySystem = nullptr;
    TpgKeyMatrix* m_pgKeyMatrix = nullptr;
    TpgKeys* m_pgKeys = nullptr;
    TpgLocks* m_pgLocks = nullptr;
    TpgReleases* m_pgReleases = nullptr;
    TpgJobs* m_pgJobs = nullptr;
    bool m_handlingClick = false;
    bool m_activated = false;
};
