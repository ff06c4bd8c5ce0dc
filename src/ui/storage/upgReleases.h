#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <QFrame>

#include <chrono>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
struct RRelease;

// One release on the releases page: its number and date, its key and lock rows, its notes, and
// the frame that marks the selected one. Clicks anywhere on it reach the page.
class TReleaseEntry : public QFrame
{
    Q_OBJECT

public:
    TReleaseEntry(QWidget* parent, const RRelease& release);

    int32_t Release() const { return m_release; }

    void SetSelected(bool selected);

    bool Selected() const { return m_selected; }

    QLabel* _lblTitle;
    QLabel* _lblCounts;
    QLabel* _lblNotes;

signals:
    void Clicked(int32_t release);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_release;
    bool m_selected = false;
};

// The releases page of the project window: the list of releases, making one, opening one.
class TpgReleases : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgReleases(QWidget* parent = nullptr);

    // Rebuilds the list from the file and selects the latest release.
    void RefreshPage();
    void RefreshView() override;
    void ArrangeControls() override;

    void SelectRelease(int32_t release);

    int32_t SelectedRelease() const { return m_selected; }

    // The entries, top to bottom.
    const std::vector<TReleaseEntry*>& Entries() const { return m_entries; }

    // The entry click: a second click on the selected entry within 1.5 seconds opens it.
    void EntryClicked(int32_t release);
    void CreateRelease();
    void OpenRelease();

    QWidget* _pnlReleaseControl;
    QPushButton* btnCreateRelease;
    QPushButton* btnOpenRelease;
    QScrollArea* scr;
    QTimer* tmr;

signals:
    // The project's tables were read again (a roll-back): the other pages must show them anew.
    void ProjectReloaded();

private:
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    std::vector<TReleaseEntry*> m_entries;
    int32_t m_selected = 0;
    std::chrono::steady_clock::time_point m_lastClick{};
};
