/*
 * A dialog page that adds and removes timed schedules on the device of the current location node.
 * slt_onLoadData binds the page to that device, shows its input names and schedule list, and asks
 * an online unit for its input aliases; the answers come back through slotOnNotifyUIEvent. The
 * button group and the radio slots keep the chosen function, pattern and end type in members.
 * on_pBOK_clicked reads those members and the date fields into a T_tagSchedule, stores it on the
 * device, refreshes the list and saves the device list. Removal matches list rows to schedules by
 * their shown command text.
 */
#include "ui/schedule/dlgscheduleroomset.h"
#include "ui_dlgscheduleroomset.h"

#include "core/common/clock.h"
#include "core/common/logging.h"
#include "core/device/displaypower.h"
#include "core/device/hoidev.h"
#include "core/device/hoischedule.h"
#include "core/registry/hoidevmgr.h"
#include "core/registry/locationindex.h"
#include "ui/common/messagebox.h"
#include "ui/pages/locationnode.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QIntValidator>

namespace {
// The four input buttons; every per-input array and loop here is sized by it.
constexpr int kInputCount = 4;

QString TwoDigits(int nValue)
{
    return QStringLiteral("%1").arg(nValue, 2, 10, QLatin1Char('0'));
}

// Formats a date as year/month/day with a four-digit year and two-digit month and day.
QString DateText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(TwoDigits(date.month()), TwoDigits(date.day()));
}
} // namespace

DlgScheduleRoomSet::DlgScheduleRoomSet(CHOIDevMgr *pDevMgr, QWidget *parent)
    : DlgBase(pDevMgr, parent), m_ui(new Ui::DlgScheduleRoomSet), m_pFunctionGroup(new QButtonGroup(this))
{
    m_ui->setupUi(this);

    // Input buttons get consecutive ids from E_FN_INPUT_1, which slt_onBtnGroupEvent turns back
    // into input numbers 1 to 4.
    const struct
    {
        QPushButton *button;
        int id;
        const char *objectName;
    } functions[] = {
        {m_ui->btnDisplayPowerOn, E_FN_DISPLAY_ON, "funcBtnDisplayPowerOn"},
        {m_ui->btnDisplayPowerOff, E_FN_DISPLAY_OFF, "funcBtnDisplayPowerOff"},
        {m_ui->btnSystemPowerOn, E_FN_SYSTEM_ON, "funcBtnSystemPowerOn"},
        {m_ui->btnSystemPowerOff, E_FN_SYSTEM_OFF, "funcBtnSystemPowerOff"},
        {m_ui->btnInputSelectHDMI1, E_FN_INPUT_1, "funcBtnInputSelectHDMI1"},
        {m_ui->btnInputSelectHDMI2, E_FN_INPUT_1 + 1, "funcBtnInputSelectHDMI2"},
        {m_ui->btnInputSelectHDMI3, E_FN_INPUT_1 + 2, "funcBtnInputSelectHDMI3"},
        {m_ui->btnInputSelectHDMI4, E_FN_INPUT_1 + 3, "funcBtnInputSelectHDMI4"},
    };
    // The function buttons act as one choice: clicking one unchecks the others.
    m_pFunctionGroup->setExclusive(true);
    for (const auto &function : functions) {
        function.button->setObjectName(QLatin1String(function.objectName));
        function.button->setCheckable(true);
        m_pFunctionGroup->addButton(function.button, function.id);
    }
    // idClicked hands over the id given in the table above, not a button pointer.
    connect(m_pFunctionGroup, &QButtonGroup::idClicked, this, &DlgScheduleRoomSet::slt_onBtnGroupEvent);

    const QDateTime now = Clock::now();
    m_ui->timeEdit_Start->setTime(now.time());
    m_ui->dateEditStart->setDate(now.date());
    m_ui->dateEditEndBy->setDate(now.date());
    m_ui->dateEditYearly->setDisplayFormat(QStringLiteral("yyyy"));
    m_ui->dateEditYearly->setDate(now.date());
    m_ui->rBWeekly->setChecked(true);
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_Weekly);
    m_ui->rBNoEndDate->setChecked(true);
    m_ui->pBRemove->setEnabled(false);
    // A number of occurrences, or nothing for the default.
    m_ui->lEOccurrences->setValidator(new QIntValidator(1, kMaxOccurrences, m_ui->lEOccurrences));

    // Columns share the width, so no horizontal scroll bar is needed.
    QHeaderView *pHeader = m_ui->treeWidgetShc->header();
    pHeader->setSectionResizeMode(QHeaderView::Stretch);
    pHeader->setStretchLastSection(true);
    m_ui->treeWidgetShc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

DlgScheduleRoomSet::~DlgScheduleRoomSet()
{
    // The page owns the generated form and deletes it here.
    delete m_ui;
}

// ---------------------------------------------------------------- loading

void DlgScheduleRoomSet::slt_onLoadData(QString)
{
    // Each load starts the form's times and dates from the current moment.
    const QDateTime now = Clock::now();
    m_ui->timeEdit_Start->setTime(now.time());
    m_ui->dateEditStart->setDate(now.date());
    m_ui->dateEditEndBy->setDate(now.date());
    m_ui->dateEditYearly->setDisplayFormat(QStringLiteral("yyyy"));
    m_ui->dateEditYearly->setDate(now.date());

    // The page shows the device of the node it is given, or none: a room without a device
    // must not keep the previous room's device behind the form.
    CHOIDev *pDev = LocationNode::Device(GetCurrentItem());
    // The device pointer is replaced even with null, which leaves on_pBOK_clicked refusing to
    // save.
    m_pDev = pDev;
    m_ui->treeWidgetShc->clear();
    m_ui->label_Dev->setText(pDev ? pDev->GetHostName() : QString());
    // Shown where the unit has no alias for an input.
    const QString defaults[kInputCount] = {tr("HDMI 1"), tr("HDMI 2"), tr("HDMI 3"), tr("HDMI 4/ RX")};
    for (int nInput = 1; nInput <= kInputCount; ++nInput) {
        // What the unit last called its inputs, until it answers again.
        const QString strAlias = pDev ? pDev->GetInputAlias(nInput) : QString();
        SetInputText(nInput, strAlias.isEmpty() ? defaults[nInput - 1] : strAlias);
    }
    // Without a device the list is already cleared and the inputs show their defaults; nothing is
    // connected or sent.
    if (!pDev)
        return;
    ConnectOnce(pDev);
    FillList();

    // A unit that is not connected cannot be asked; its schedules can still be edited.
    if (!pDev->IsOnline())
        return;
    // PushCommand comes before && bQueued, so all four requests are sent even after one fails, and
    // one box reports any failure.
    bool bQueued = true;
    for (int nInput = 1; nInput <= kInputCount; ++nInput)
        bQueued = pDev->PushCommand(QStringLiteral("get invdo %1 alias").arg(nInput).toLatin1().constData(),
                                    true, false) &&
                  bQueued;
    if (!bQueued)
        ShowCriticalBox(this, tr("Critical"), tr("Send command fault"));
}

void DlgScheduleRoomSet::slt_onSearchData(QString)
{
}

void DlgScheduleRoomSet::ConnectOnce(CHOIDev *pDev)
{
    // Each device is connected once, so a reload does not deliver its notifications twice.
    if (m_setConnected.contains(pDev))
        return;
    m_setConnected.insert(pDev);
    connect(pDev, &CHOIDev::OnNotifyUIEvent, this, &DlgScheduleRoomSet::slotOnNotifyUIEvent);
    // The set holds addresses only; a deleted device must not leave its address behind for
    // a new device that happens to get the same one.
    connect(pDev, &QObject::destroyed, this, [this, pDev]() { m_setConnected.remove(pDev); });
}

void DlgScheduleRoomSet::slotOnNotifyUIEvent(CHOIDev *pDev, QByteArray strParamName, QByteArray strParamValue)
{
    qCDebug(lcUi) << "recv notify event.";
    // Answers from a unit other than the one now shown, as IsSameUnit judges, are ignored.
    const CHOIDev *pShown = LocationNode::Device(GetCurrentItem());
    if (!pShown || !CLocationIndex::IsSameUnit(pShown, pDev))
        return;
    for (int nInput = 1; nInput <= kInputCount; ++nInput) {
        const QByteArray strAnswer = "get invdo " + QByteArray::number(nInput) + " alias";
        // Matches the full request or the name without its "get " prefix: "get invdo 2 alias" or
        // "invdo 2 alias" both update input 2.
        if (strParamName == strAnswer || strParamName == strAnswer.mid(4)) {
            SetInputText(nInput, QString::fromUtf8(strParamValue));
            return;
        }
    }
    if (strParamName == "get dev sinkswmode")
        m_strSinkSwMode = QString::fromUtf8(strParamValue);
}

void DlgScheduleRoomSet::SetInputText(int nInput, const QString &strText)
{
    QPushButton *inputs[kInputCount] = {m_ui->btnInputSelectHDMI1, m_ui->btnInputSelectHDMI2,
                                        m_ui->btnInputSelectHDMI3, m_ui->btnInputSelectHDMI4};
    // nInput must be 1 to 4; every caller passes a loop value in that range.
    QPushButton *pButton = inputs[nInput - 1];
    // A long name is shortened on the button, so that the form keeps its width; the whole
    // name is the button's tool tip.
    pButton->setText(pButton->fontMetrics().elidedText(strText, Qt::ElideRight, kInputTextWidth));
    pButton->setToolTip(strText);
}

void DlgScheduleRoomSet::FillList()
{
    m_ui->treeWidgetShc->clear();
    if (!m_pDev)
        return;
    for (const T_tagSchedule *pSchedule : m_pDev->GetSchedules()) {
        // A schedule with no shown command has no row, so it cannot be removed from this list.
        if (pSchedule->m_strCommandShow.isEmpty())
            continue;
        auto *pItem = new QTreeWidgetItem(m_ui->treeWidgetShc);
        pItem->setText(0, pSchedule->m_strCommandShow);
        pItem->setText(1, pSchedule->m_strStartShow);
        pItem->setText(2, pSchedule->m_strPatternShow);
        pItem->setText(3, pSchedule->m_strEndShow);
        // The command text names the schedule within its device.
        pItem->setData(0, Qt::UserRole, pSchedule->m_strCommandShow);
    }
    // clear() dropped the selection, so the Remove button is updated to match.
    on_treeWidgetShc_itemSelectionChanged();
}

// ---------------------------------------------------------------- the form

void DlgScheduleRoomSet::slt_onBtnGroupEvent(int index)
{
    // An input id out of range returns below with the command empty and m_bFunctionChosen
    // unchanged.
    m_strCommand.clear();
    switch (index) {
    case E_FN_DISPLAY_OFF:
        m_strCommandShow = tr("DISPLAY OFF");
        m_strCommand = DisplayPower::ScheduleCommand(false);
        break;
    case E_FN_DISPLAY_ON:
        m_strCommandShow = tr("DISPLAY ON");
        m_strCommand = DisplayPower::ScheduleCommand(true);
        break;
    case E_FN_SYSTEM_OFF:
        m_strCommandShow = tr("SYSTEM POWER OFF");
        m_strCommand = QStringLiteral("set dev syspwr %1").arg(QStringLiteral("off"));
        break;
    case E_FN_SYSTEM_ON:
        m_strCommandShow = tr("SYSTEM POWER ON");
        m_strCommand = QStringLiteral("set dev syspwr %1").arg(QStringLiteral("on"));
        break;
    default:
        if (index < E_FN_INPUT_1 || index >= E_FN_INPUT_1 + kInputCount)
            return;
        // For example, id E_FN_INPUT_1 + 2 is input 3, giving "INPUT SELECT (3)" and "set dev ch
        // 3".
        const int nInput = index - E_FN_INPUT_1 + 1;
        m_strCommandShow = QStringLiteral("%1 (%2)").arg(tr("INPUT SELECT")).arg(nInput);
        m_strCommand = QStringLiteral("set dev ch %1").arg(nInput);
        break;
    }
    m_bFunctionChosen = true;
}

void DlgScheduleRoomSet::on_rBDaily_toggled(bool checked)
{
    // toggled fires for the button turning off as well; only the newly checked one sets the
    // pattern.
    if (!checked)
        return;
    m_nPattern = E_SP_DAILY;
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_Daily);
}

void DlgScheduleRoomSet::on_rBWeekly_toggled(bool checked)
{
    if (!checked)
        return;
    m_nPattern = E_SP_WEEKLY;
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_Weekly);
}

void DlgScheduleRoomSet::on_rBMoothly_toggled(bool checked)
{
    if (!checked)
        return;
    m_nPattern = E_SP_MONTHLY;
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_Moothly);
}

void DlgScheduleRoomSet::on_rBYearly_toggled(bool checked)
{
    if (!checked)
        return;
    m_nPattern = E_SP_YEARLY;
    m_ui->stackedWidget->setCurrentWidget(m_ui->page_Yearly);
}

void DlgScheduleRoomSet::on_rBNoEndDate_toggled(bool checked)
{
    // Only the radio button that becomes checked records the end type.
    if (checked)
        m_nEndType = E_SE_NEVER;
}

void DlgScheduleRoomSet::on_rBEndAfter_toggled(bool checked)
{
    if (checked)
        m_nEndType = E_SE_AFTER_COUNT;
}

void DlgScheduleRoomSet::on_rBEndby_toggled(bool checked)
{
    if (checked)
        m_nEndType = E_SE_BY_DATE;
}

bool DlgScheduleRoomSet::ReadPatternValues(QList<qint32> &listValues)
{
    listValues.clear();
    switch (m_nPattern) {
    case E_SP_YEARLY:
        listValues << m_ui->dateEditYearly->date().year();
        return true;
    case E_SP_MONTHLY: {
        const QCheckBox *months[] = {m_ui->cBJan, m_ui->cBFeb, m_ui->cBMar, m_ui->cBApr,
                                     m_ui->cBMay, m_ui->cBJun, m_ui->cBJul, m_ui->cBAug,
                                     m_ui->cBSep, m_ui->cBOct, m_ui->cBNov, m_ui->cBDec};
        for (int i = 0; i < 12; ++i) {
            if (months[i]->isChecked())
                listValues << i + 1;
        }
        if (listValues.isEmpty()) {
            ShowInformationBox(this, tr("Propmt"), tr("Please select the month."));
            return false;
        }
        return true;
    }
    case E_SP_WEEKLY: {
        const QCheckBox *days[] = {m_ui->cBMonday, m_ui->cBTuesday,  m_ui->cBWednesday, m_ui->cBThusday,
                                   m_ui->cBFriday, m_ui->cBSaturday, m_ui->cBSunday};
        for (int i = 0; i < 7; ++i) {
            if (days[i]->isChecked())
                listValues << i + 1;
        }
        if (listValues.isEmpty()) {
            ShowInformationBox(this, tr("Propmt"), tr("Please select the day of the week."));
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

bool DlgScheduleRoomSet::ReadRange(T_tagSchedule &schedule)
{
    schedule.m_nEndType = m_nEndType;
    const QDate start = m_ui->dateEditStart->date();
    if (m_nEndType == E_SE_AFTER_COUNT) {
        const QString strCount = m_ui->lEOccurrences->text().trimmed();
        if (!strCount.isEmpty() && !m_ui->lEOccurrences->hasAcceptableInput()) {
            ShowInformationBox(this, tr("Propmt"),
                               tr("Please enter a number of occurrences from 1 to %1.").arg(kMaxOccurrences));
            return false;
        }
        schedule.m_nEndCount = strCount.isEmpty() ? kDefaultOccurrences : strCount.toInt();
        schedule.m_strEndShow = tr("End after %1 occurrences").arg(schedule.m_nEndCount);
    } else if (m_nEndType == E_SE_BY_DATE) {
        const QDate end = m_ui->dateEditEndBy->date();
        if (end < start) {
            ShowInformationBox(this, tr("Propmt"), tr("The end date is before the start date."));
            return false;
        }
        schedule.m_u16EndYear = static_cast<quint16>(end.year());
        schedule.m_u16EndMonth = static_cast<quint16>(end.month());
        schedule.m_u16EndDay = static_cast<quint16>(end.day());
        schedule.m_strEndShow = tr("End by %1").arg(DateText(end));
    } else {
        schedule.m_strEndShow = tr("No end date");
    }
    return true;
}

void DlgScheduleRoomSet::on_pBOK_clicked()
{
    // A page with no device cannot hold a schedule.
    if (!m_pDev) {
        ShowCriticalBox(this, tr("Critical"), tr("Please select a room device."));
        return;
    }
    // The form is cleared before the prompt, so the user starts again from the current time.
    if (!m_bFunctionChosen) {
        ResetForm();
        ShowInformationBox(this, tr("Propmt"), tr("Choose a scheduling function."));
        return;
    }

    T_tagSchedule schedule;
    schedule.m_strCommand = m_strCommand;
    schedule.m_strCommandShow = m_strCommandShow;
    const QTime time = m_ui->timeEdit_Start->time();
    // The start time's hour, minute and second become the time of execution.
    schedule.m_u8ExecHour = static_cast<quint8>(time.hour());
    schedule.m_u8ExecMinute = static_cast<quint8>(time.minute());
    schedule.m_u8ExecSecond = static_cast<quint8>(time.second());
    schedule.m_nType = m_nPattern;
    // Pattern values are read before the range. If either read fails, nothing is stored and the
    // form keeps its entries.
    if (!ReadPatternValues(schedule.m_listTypeTime))
        return;
    const QString names[] = {QString(), tr("Yearly"), tr("Monthly"), tr("Weekly"), tr("Daily")};
    // The index is clamped into the five names, so any m_nPattern reads an entry.
    const QString strPatternName = names[qBound(0, m_nPattern, 4)];

    const QDate start = m_ui->dateEditStart->date();
    schedule.m_u16StartYear = static_cast<quint16>(start.year());
    schedule.m_u16StartMonth = static_cast<quint16>(start.month());
    schedule.m_u16StartDay = static_cast<quint16>(start.day());
    if (!ReadRange(schedule))
        return;
    schedule.m_strStartShow = DateText(start);
    QString strValues;
    for (qint32 nValue : qAsConst(schedule.m_listTypeTime))
        strValues += QStringLiteral(" %1").arg(nValue);
    // For example, 07:05 on Monday and Friday gives "07:05 Weekly 1 5".
    schedule.m_strPatternShow =
        QStringLiteral("%1:%2 %3%4")
            .arg(TwoDigits(time.hour()), TwoDigits(time.minute()), strPatternName, strValues);
    qCDebug(lcUi).noquote() << "+++Start Date : " + schedule.m_strStartShow +
                                   " Pattern :" + schedule.m_strPatternShow +
                                   " End Date : " + schedule.m_strEndShow;

    // One schedule per function: a function already scheduled is replaced.
    if (m_pDev->UpdateSchedule(schedule) != 0)
        m_pDev->AddSchedule(schedule);
    // The list is refilled, then the device list is saved, then the form is cleared for the next
    // entry.
    FillList();
    SaveDevList();
    ResetForm();
}

void DlgScheduleRoomSet::on_pBCancel_clicked()
{
}

void DlgScheduleRoomSet::ResetForm()
{
    // The chosen function stays in effect until another is clicked; only the buttons let go.
    m_pFunctionGroup->setExclusive(false);
    // An exclusive group keeps one button checked, so exclusivity is off while all are unchecked
    // and restored afterwards.
    for (QAbstractButton *pButton : m_pFunctionGroup->buttons())
        pButton->setChecked(false);
    m_pFunctionGroup->setExclusive(true);
    const QDateTime now = Clock::now();
    m_ui->timeEdit_Start->setTime(now.time());
    m_ui->dateEditStart->setDate(now.date());
    m_ui->dateEditEndBy->setDate(now.date());
    m_ui->dateEditYearly->setDate(now.date());
    // Every day and month box is cleared. The pattern and end-type radio buttons stay as they
    // were.
    for (QCheckBox *pBox : m_ui->page_Weekly->findChildren<QCheckBox *>())
        pBox->setChecked(false);
    for (QCheckBox *pBox : m_ui->page_Moothly->findChildren<QCheckBox *>())
        pBox->setChecked(false);
}

void DlgScheduleRoomSet::SaveDevList()
{
    CHOIDevMgr *pMgr = GetDevMgr();
    // Without a device manager, nothing is saved.
    if (!pMgr)
        return;
    // A run that may not write the device list (a profile was imported, the list could not
    // be read) keeps the change until exit; the registry logs why.
    if (!pMgr->SaveDevInfoFile() && pMgr->IsDevInfoSaveAllowed())
        ShowCriticalBox(this, tr("Critical"), tr("The device list could not be saved."));
}

// ---------------------------------------------------------------- the list

void DlgScheduleRoomSet::on_treeWidgetShc_itemSelectionChanged()
{
    // Remove is enabled only with exactly one row selected.
    m_ui->pBRemove->setEnabled(m_ui->treeWidgetShc->selectedItems().size() == 1);
}

void DlgScheduleRoomSet::on_pBRemove_clicked()
{
    const QList<QTreeWidgetItem *> selected = m_ui->treeWidgetShc->selectedItems();
    if (selected.isEmpty())
        return;
    if (ShowQuestionBox(this, tr("Confirm"), tr("Sure to delete selected schedule?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Each selected row is deleted, then the first schedule with the same shown command is
    // removed. The device's schedule list is read again for every row.
    for (QTreeWidgetItem *pItem : selected) {
        // Read before the row is deleted.
        const QString strCommandShow = pItem->data(0, Qt::UserRole).toString();
        delete pItem;
        if (!m_pDev)
            continue;
        for (const T_tagSchedule *pSchedule : m_pDev->GetSchedules()) {
            if (pSchedule->m_strCommandShow == strCommandShow) {
                m_pDev->RemoveSchedule(pSchedule);
                break;
            }
        }
    }
    on_treeWidgetShc_itemSelectionChanged();
    // The device list is saved once after all removals.
    SaveDevList();
}
