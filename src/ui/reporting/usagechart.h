#pragma once

#include <QList>
#include <QStringList>
#include <QtCharts/QChartView>

namespace QtCharts {
class QBarSet;
}

// A bar chart of hours: one bar per category (a day of a usage report, a room of a
// summary). Long series keep their bars and drop the category labels that would overlap.
class UsageChart : public QtCharts::QChartView
{
    Q_OBJECT
public:
    explicit UsageChart(QWidget *parent = nullptr);

    void SetBars(const QStringList &listCategories, const QList<double> &listHours, const QString &strTitle);

    // What the chart shows, in bar order.
    QStringList GetCategories() const { return m_listCategories; }
    QList<double> GetValues() const;

    static constexpr int kMaxLabelledBars = 31;

private:
    QStringList m_listCategories;
    QtCharts::QBarSet *m_pBars = nullptr; // owned by the chart's series
};
