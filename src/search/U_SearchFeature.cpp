#include "search/U_SearchFeature.h"

#include "search/SearchFill.h"
#include "search/U_Search.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/FloatingWindow.h"

#include <QtCore/QPointer>

namespace pintaro {

namespace {

    const auto SearchWindowName = QStringLiteral("search.window");

    // The index and its filling live as long as the hub; the window is made
    // when first asked for and goes with them.
    class TSearchFeature : public QObject
    {
    public:
        explicit TSearchFeature(TAppContext &context)
            : QObject(&context.Hub)
            , Index(context.Session->Store)
            , Fill(context.Hub, Index, context.Language.Type)
        {
            setObjectName(QStringLiteral("search.feature"));
        }

        TSearchIndex Index;
        TSearchFill Fill;
        QPointer<TSearchWindow> Window;
    };

    TSearchFeature *FeatureOf(TAppContext &context)
    {
        return context.Hub.findChild<TSearchFeature *>(
            QStringLiteral("search.feature"), Qt::FindDirectChildrenOnly);
    }

} // namespace

TSearchWindow *SearchWindow(TAppContext &context)
{
    TSearchFeature *feature = FeatureOf(context);
    if (!feature)
        return nullptr;
    if (!feature->Window) {
        feature->Window = new TSearchWindow(context, feature->Index);
        feature->Window->Updating = [feature] { return feature->Fill.Fetching(); };
        // The window reads the feature's index: it goes with the feature.
        QObject::connect(
            feature, &QObject::destroyed, [window = feature->Window] { delete window.data(); });
    }
    return feature->Window;
}

void InstallSearch(TAppContext &context)
{
    auto *feature = new TSearchFeature(context);
    feature->Fill.Changed = [feature] {
        if (feature->Window && feature->Window->isVisible())
            feature->Window->Refresh();
    };
    QObject::connect(&context.Hub, &TSessionHub::ModulesLoaded, feature,
        [feature, &context] { feature->Fill.ModulesLoaded(context.Session->Manage); });
    QObject::connect(&context.Hub, &TSessionHub::ItemSaved, feature,
        [feature](const TSavedItem &item) { feature->Fill.ItemSaved(item); });
    // Another account's index is another file: what the window shows goes
    // with the account that logs off.
    QObject::connect(&context.Hub, &TSessionHub::LoggingOff, feature, [feature] {
        if (feature->Window)
            feature->Window->close();
    });
    context.Hub.RegisterWindow(
        SearchWindowName, [&context]() -> QObject * { return SearchWindow(context); });
    TMenuEntry entry;
    entry.ObjectName = QStringLiteral("N_Search");
    entry.Caption = SearchCaption;
    entry.Section = menusection::Collect;
    entry.Order = 30;
    context.Hub.RegisterCommand(
        commands::OpenSearch,
        [&context] {
            if (TSearchWindow *window = SearchWindow(context))
                window->Present();
        },
        std::move(entry));
}

} // namespace pintaro
