#pragma once

#include <QTableView>

class ProgressDetailsModel;

// The details table of a batch run (settings, ARM and MCU upgrades): four columns "room",
// "ip", "progress", "state", alternating rows, whole-row extended selection, no editing, no
// grid and no row header, the progress column painted as a bar.
//
// The model and painter are created by the concrete view (SettingDetailsView, ...), which
// passes them here; this class owns neither choice of class, only the one behaviour.
class ProgressDetailsView : public QTableView
{
    Q_OBJECT
public:
    ProgressDetailsView(ProgressDetailsModel *pModel, QAbstractItemDelegate *pProgressDelegate,
                        QWidget *parent = nullptr);

    ProgressDetailsModel *DetailsModel() const { return m_pModel; }

signals:
    void updateCount(int count);

public slots:
    void remove(); // every row with a selected cell
    void clear();
    void changeValue(QString strIP, float fProgress, QString strState);
    void changeValue(QString strIP, QString strState); // state only, progress kept

private:
    ProgressDetailsModel *m_pModel;
};
