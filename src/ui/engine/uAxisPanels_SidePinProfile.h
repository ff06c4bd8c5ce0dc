#pragma once

#include "core/engine/composite/uAxis_Profile.h"

#include <QWidget>

// The picture of a profile axis's hierarchy: a row of names per level, lines down to the
// profiles each one covers. It only shows; its size follows the profiles and the font.
class TProfileStructure : public QWidget
{
    Q_OBJECT

public:
    TProfileStructure(TProfileList& profiles, QWidget* parent);

    // Lays the profiles out again (they or the font changed).
    void Relayout();

    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TProfileList* m_profiles;
    QSize m_size;
    size_t m_laidOut = static_cast<size_t>(-1);
};

// Registers the side-pin and profile axes' panels with the composite settings panel.
void RegisterSidePinProfilePanels();
