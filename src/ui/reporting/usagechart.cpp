#include "ui/reporting/usagechart.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace QtCharts;

UsageChart::UsageChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(320, 220);
    auto *chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    setChart(chart); // the view owns it
}

void UsageChart::SetBars(const QStringList &listCategories, const QList<double> &listHours,
                         const QString &strTitle)
{
    QChart *chart = this->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(strTitle);

    m_listCategories = listCategories;
    auto *series = new QBarSeries();
    m_pBars = new QBarSet(tr("Hours"));
    m_pBars->setColor(QColor(37, 121, 180));
    m_pBars->setBorderColor(QColor(37, 121, 180));
    for (int i = 0; i < listCategories.size(); ++i)
        m_pBars->append(listHours.value(i));
    series->append(m_pBars);
    series->setBarWidth(0.8);
    chart->addSeries(series);

    auto *axisX = new QBarCategoryAxis();
    axisX->append(listCategories);
    axisX->setLabelsVisible(listCategories.size() <= kMaxLabelledBars);
    axisX->setLabelsAngle(listCategories.size() > 7 ? -90 : 0);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);

    auto *axisY = new QValueAxis();
    const double highest = listHours.isEmpty() ? 0 : *std::max_element(listHours.cbegin(), listHours.cend());
    axisY->setRange(0, qMax(1.0, highest * 1.1));
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(tr("Hours"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
}

QList<double> UsageChart::GetValues() const
{
    QList<double> values;
    if (!m_pBars)
        return values;
    for (int i = 0; i < m_pBars->count(); ++i)
        values.append(m_pBars->at(i));
    return values;
}
