#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <cstdint>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// Picks keys or locks to add to a job: a search box over the list of the project's keys (locks),
// which follows the typing after half a second, and a list with several entries selectable.
class TfrmLookup : public TfrmTumbralBase
{
    Q_OBJECT

public:
    enum class TMode
    {
        Keys,
        Locks
    };

    TfrmLookup(QWidget* parent, TMode mode, bool releasedOnly);

    void ArrangeControls() override;
    // Fills the list from the search text.
    void Refill();

    // The ids of the entries chosen with OK.
    const std::vector<int64_t>& SelectedIds() const { return m_ids; }

    QGroupBox* gbSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QListWidget* lst = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnAbort = nullptr;
    QTimer* tmr = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OkClicked();

    TMode m_mode;
    bool m_releasedOnly;
    bool m_activated = false;
    std::vector<int64_t> m_ids;
};
