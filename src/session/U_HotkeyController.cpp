/*
 * Registers the collect, capture and search hotkeys with a desktop backend and wires that
 * backend's callbacks. A pressed key runs its command through the hub. A refused key is recorded,
 * and after the event loop's current pass all refusals are reported in one box, each key only once
 * across runs, and then the settings open. The keys are read from the settings at start and
 * replaced later through SetHotkeys and SetSearchHotkey.
 */
#include "session/U_HotkeyController.h"

#include "foundation/Settings.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/FloatingWindow.h"
#include "session/U_Main.h"
#include "session/U_Set.h"
#include "session/UiServices.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

namespace pintaro {

namespace {

    // %1 gets the refused keys' texts, joined with commas.
    constexpr TBiText HotkeyTakenText {
        u"快捷键 %1 已被桌面或其他程序占用，Pintaro书签收不到它。请在设置中另选一个快捷键；"
        u"菜单和浮动窗口仍可使用。",
        u"The hotkey %1 is taken by the desktop or another program, so Pintaro does not "
        u"receive it. Choose another key in the settings; the menu and the floating window "
        u"still work."
    };

} // namespace

THotkeyController::THotkeyController(
    TAppContext &context, std::unique_ptr<GlobalHotkeys> hotkeys, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_hotkeys(std::move(hotkeys))
{
    // Without an injected backend, the backend is chosen by the running platform's name.
    if (!m_hotkeys)
        m_hotkeys = OpenGlobalHotkeys(QGuiApplication::platformName());
    m_hotkeys->Describe(CollectHotkeyId, context.Text(CollectHint));
    m_hotkeys->Describe(CaptureHotkeyId, context.Text(CaptureCaption));
    // The callbacks capture this; the backend belongs to the controller and is never used after
    // the controller is gone.
    m_hotkeys->Pressed = [this](int id) { Pressed(id); };
    m_hotkeys->Refused = [this](int id) { Refused(id); };
    // The hotkeys the user chose in an earlier run.
    const QString collect = context.Settings.ReadText(settings::CollectHotkey);
    const QString capture = context.Settings.ReadText(settings::CaptureHotkey);
    SetHotkeys(
        StoredHotkey(collect, DefaultCollectHotkey), StoredHotkey(capture, DefaultCaptureHotkey));
    // Overrides the true that SetHotkeys just set: keys count as chosen only when either one was
    // found in the settings.
    m_chosen = !collect.isEmpty() || !capture.isEmpty();
    m_hotkeys->Describe(SearchHotkeyId, context.Text(SearchCaption));
    // The result is ignored here; a refused search key still shows as Taken in State, but
    // ReportRefused never reports it.
    SetSearchHotkey(
        StoredHotkey(context.Settings.ReadText(settings::SearchHotkey), DefaultSearchHotkey));
}

THotkeyController::~THotkeyController()
{
    // All three keys are released before the backend is destroyed together with the controller.
    m_hotkeys->Unregister(CollectHotkeyId);
    m_hotkeys->Unregister(CaptureHotkeyId);
    m_hotkeys->Unregister(SearchHotkeyId);
}

void THotkeyController::Describe()
{
    m_hotkeys->Describe(CollectHotkeyId, m_context.Text(CollectHint));
    m_hotkeys->Describe(CaptureHotkeyId, m_context.Text(CaptureCaption));
}

void THotkeyController::SetHotkeys(const THotkey &collect, const THotkey &capture)
{
    // The old keys are released and old refusals forgotten first, so State and the next report
    // reflect only the new pair.
    m_hotkeys->Unregister(CollectHotkeyId);
    m_hotkeys->Unregister(CaptureHotkeyId);
    m_collect = collect;
    m_capture = capture;
    m_chosen = true;
    m_refused.clear();
    m_hotkeys->Register(CollectHotkeyId, collect);
    m_hotkeys->Register(CaptureHotkeyId, capture);
}

THotkeyState THotkeyController::State(int id) const
{
    // A recorded refusal takes precedence over whatever IsRegistered says.
    if (m_refused.contains(id))
        return THotkeyState::Taken;
    return m_hotkeys->IsRegistered(id) ? THotkeyState::Held : THotkeyState::None;
}

void THotkeyController::Refused(int id)
{
    m_refused.insert(id);
    // Both keys of one change are refused within one pass of the event
    // loop: one message names them together. It waits for the loop too,
    // because the refusal may come while the windows are being built.
    if (m_reportDue)
        return;
    m_reportDue = true;
    // The flag keeps later refusals in the same pass from scheduling a second report.
    QTimer::singleShot(0, this, &THotkeyController::ReportRefused);
}

void THotkeyController::ReportRefused()
{
    m_reportDue = false;
    // When reports are quieted, the refusals stay in m_refused, so State still reports Taken.
    if (QuietRefusals && QuietRefusals())
        return;
    // Each key is reported once, also across runs: a desktop that binds
    // Alt+F2 for itself does so at every start.
    QStringList told
        = m_context.Settings.ReadText(settings::HotkeysTakenTold).split(u' ', Qt::SkipEmptyParts);
    QStringList keys;
    for (int id : { CollectHotkeyId, CaptureHotkeyId }) {
        // Only the collect and capture keys are checked; search refusals are not reported.
        const QString key = THotkeyEdit::HotkeyText(id == CollectHotkeyId ? m_collect : m_capture);
        if (m_refused.contains(id) && !told.contains(key))
            keys.append(key);
    }
    // When every refused key has been reported before, no box appears and the settings do not
    // open.
    if (keys.isEmpty())
        return;
    told += keys;
    m_context.Settings.WriteText(settings::HotkeysTakenTold, told.join(u' '));
    Ui().InfoBox(m_context.Text(TitleCaption),
        m_context.Text(HotkeyTakenText).arg(keys.join(QStringLiteral(", "))));
    m_context.Hub.RunCommand(commands::OpenSettings);
}

void THotkeyController::Pressed(int id)
{
    // Ids other than the three hotkeys are ignored.
    if (id == CollectHotkeyId)
        m_context.Hub.RunCommand(commands::CollectFromWindow);
    else if (id == CaptureHotkeyId)
        m_context.Hub.RunCommand(commands::Capture);
    else if (id == SearchHotkeyId)
        m_context.Hub.RunCommand(commands::OpenSearch);
}

bool THotkeyController::SetSearchHotkey(const THotkey &hotkey)
{
    m_hotkeys->Unregister(SearchHotkeyId);
    m_search = hotkey;
    // An empty hotkey counts as success with nothing registered; otherwise the result is
    // Register's.
    return hotkey.IsEmpty() || m_hotkeys->Register(SearchHotkeyId, hotkey);
}

} // namespace pintaro
