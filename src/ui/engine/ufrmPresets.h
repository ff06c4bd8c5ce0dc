#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <map>
#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The presets window: every preset of every system type, its settings, and saving the open
// project's settings as a new preset.
class TfrmPresets : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmPresets(QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    // Fills the list and selects the entry of the given name (the first when none).
    void FillList(const std::string& select = {});
    void DeleteSelected();
    void InsertFromProject();

    QListWidget* List() const { return m_lst; }

    std::string DetailsText() const;

protected:
    bool event(QEvent* event) override;

private:
    void SelectionChanged();

    bool m_activated = false;
    std::map<std::string, std::string> m_shortNames;
    QListWidget* m_lst;
    QGroupBox* m_gbPresetDetails;
    QLabel* m_lblData;
    QWidget* m_pnlControl;
    QPushButton* m_btnDelete;
    QPushButton* m_btnInsert;
    QPushButton* m_btnClose;
};
