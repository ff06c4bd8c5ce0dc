#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TKeyMatrix;
class TMatrixTitle;

// The Key Matrix page: the grid with its titles and swap button, and a details panel for the
// selected key and lock.
class TpgKeyMatrix : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgKeyMatrix(QWidget* parent = nullptr);

    // The refresh the project window runs when the page is shown or the project reloaded.
    void RefreshPage();
    void RefreshView() override;
    void ArrangeControls() override;

    TKeyMatrix* Grid() const { return m_grid; }

    QToolButton* SwapButton() const { return btnSwap; }

    // Why the typed cuts were refused, as the panel shows it (empty when they were taken).
    QString CodingProblem() const;

    QString SideTitleText() const;
    QString TopTitleText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateGrid();
    void RefreshDetails();
    void KeyDetailsChanged();
    void LockDetailsChanged();
    void CodingChanged();
    void SwapClicked();
    void ShowCodingProblem(const std::string& problem);
    void PlaceControls();
    QLineEdit* AddEdit(QGroupBox* box, const char* name);
    QLabel* AddLabel(QGroupBox* box, const char* name);

    TMatrixTitle* _TopTitle = nullptr;
    TMatrixTitle* _SideTitle = nullptr;
    QToolButton* btnSwap = nullptr;
    QToolButton* btnLinkDetails = nullptr;
    QWidget* _pnlEditor = nullptr;
    QGroupBox* gbOptions = nullptr;
    QCheckBox* cbxShowDescriptions = nullptr;
    QGroupBox* gbLockDetails = nullptr;
    QLabel* lblLockNumber = nullptr;
    QLineEdit* edtLockNumber = nullptr;
    QLabel* lblLockDescription = nullptr;
    QLineEdit* edtLockDescription = nullptr;
    QGroupBox* gbKeyDetails = nullptr;
    QLabel* lblKeyNumber = nullptr;
    QLineEdit* edtKeyNumber = nullptr;
    QLabel* lblKeyDescription = nullptr;
    QLineEdit* edtKeyDescription = nullptr;
    QLabel* lblCoding = nullptr;
    QLineEdit* edtCoding = nullptr;
    QLabel* _lblCodingProblem = nullptr;
    QGroupBox* gbLegend = nullptr;
    // The legend's rows: a sample and its text.
    std::vector<std::pair<QWidget*, QLabel*>> m_legend;
    QTimer* tmrUpdateMatrix = nullptr;
    TKeyMatrix* m_grid = nullptr;
    // The boxes are being filled from the selection: their change handlers stay quiet.
    bool m_updating = false;
    bool m_matrixDirty = false;
};
