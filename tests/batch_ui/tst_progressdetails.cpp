/*
 * Qt Test cases for the progress details table: a view over ProgressDetailsModel with a
 * ProgressBarDelegate in the progress column, fed by IP through changeValue. The cases check rows,
 * header texts, the updateCount signal, removal and clearing. They also check that the selected
 * row and the scroll position survive while many rows change.
 */
#include "ui/common/progressbardelegate.h"
#include "ui/common/progressdetailsmodel.h"
#include "ui/common/progressdetailsview.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestProgressDetails : public QObject
{
    Q_OBJECT

private:
    // Two known units; 10.0.0.9 is not in the registry.
    static ProgressDetailsView *MakeView()
    {
        // The lookup returns an empty name for any other IP, and the first test expects such an IP
        // to get no row.
        auto *pModel = new ProgressDetailsModel;
        pModel->SetNameLookup([](const QString &ip) {
            if (ip == "127.0.0.1")
                return QStringLiteral("OVT400-N101");
            if (ip == "127.0.0.2")
                return QStringLiteral("OVT400-N102");
            return QString();
        });
        return new ProgressDetailsView(pModel, new ProgressBarDelegate(ProgressDetailsModel::ColProgress));
    }

private slots:
    void rowsFollowChangesAndUnknownUnitsGetNone()
    {
        QScopedPointer<ProgressDetailsView> view(MakeView());
        ProgressDetailsModel *model = view->DetailsModel();
        QSignalSpy counts(view.data(), &ProgressDetailsView::updateCount);

        view->changeValue("127.0.0.1", 42.9f, "Setting..."); // a new row starts at 0
        view->changeValue("10.0.0.9", 50.f, "Setting...");   // unknown: no row
        view->changeValue("127.0.0.2", 0.f, "The device is not online.");
        view->changeValue("127.0.0.1", 66.7f, "Setting...");
        view->changeValue("127.0.0.2", "Installing"); // state only

        QCOMPARE(model->rowCount(), 2);
        // 42.9 and then 66.7 shows as "66", so the progress text is the whole-number part of the
        // value, not a rounded one.
        QCOMPARE(model->Row(0), (QStringList{"OVT400-N101", "127.0.0.1", "66", "Setting..."}));
        // The two-argument changeValue replaces only the state and leaves the progress at 0.
        QCOMPARE(model->Row(1), (QStringList{"OVT400-N102", "127.0.0.2", "0", "Installing"}));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("room"));
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString("state"));
        // The last updateCount carries the row count. The unknown IP did not add a row.
        QCOMPARE(counts.last().at(0).toInt(), 2);

        view->selectRow(0);
        view->remove();
        QCOMPARE(model->rowCount(), 1);
        // Once row 0 is removed, the lookup by IP finds the remaining unit at row 0.
        QCOMPARE(model->RowOfIp("127.0.0.2"), 0); // the index follows the removal
        view->changeValue("127.0.0.2", 100.f, "done");
        QCOMPARE(model->Row(0).at(2), QString("100"));
        QCOMPARE(counts.last().at(0).toInt(), 1);

        view->clear();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(counts.last().at(0).toInt(), 0);
    }

    void changesKeepTheSelectionAndScrollPosition()
    {
        QScopedPointer<ProgressDetailsView> view(MakeView());
        auto *model = view->DetailsModel();
        // Replaces the lookup so that each of the 300 addresses gets a name and therefore a row.
        model->SetNameLookup([](const QString &ip) { return "room " + ip; });
        for (int i = 0; i < 300; ++i)
            view->changeValue(QString("127.0.1.%1").arg(i), 0.f, "Setting...");
        view->resize(400, 200);
        view->show();
        view->selectRow(150);
        view->scrollTo(model->index(150, 0));
        const int nScroll = view->verticalScrollBar()->value();
        // 300 rows in a 200-pixel-high view put row 150 below the first screen, so scrollTo must
        // have moved.
        QVERIFY(nScroll > 0);
        for (int i = 0; i < 300; ++i)
            view->changeValue(QString("127.0.1.%1").arg(i), 50.f, "Setting...");
        // Updating every row in place keeps both the scroll offset and the selected row 150.
        QCOMPARE(view->verticalScrollBar()->value(), nScroll);
        QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), 150);
    }
};

// QTEST_MAIN creates a QApplication, which the view needs in order to be shown.
QTEST_MAIN(TestProgressDetails)
#include "tst_progressdetails.moc"
