#pragma once

#include <QWidget>

class QLabel;

// A plain read-only view of the open project for the client area: system number and name, the
// system type, the number of keys and locks and how many keys are coded.
class TProjectSummary : public QWidget
{
    Q_OBJECT

public:
    explicit TProjectSummary(QWidget* parent = nullptr);

public slots:
    // Shows the project's current figures (nothing when no project is open).
    void RefreshView();

private:
    QLabel* m_title;
    QLabel* m_numberCaption;
    QLabel* m_number;
    QLabel* m_nameCaption;
    QLabel* m_name;
    QLabel* m_keysCaption;
    QLabel* m_keys;
    QLabel* m_locksCaption;
    QLabel* m_locks;
    QLabel* m_typeCaption;
    QLabel* m_type;
    QLabel* m_codedCaption;
    QLabel* m_coded;
};
