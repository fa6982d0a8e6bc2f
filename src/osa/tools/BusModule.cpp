// The session bus parts of the programs that run scripts live in a private module, loaded with the first
// script that reaches the bus: most runs never do, and Qt D-Bus with the libraries under it costs a
// good part of a start.

#include "BusModule.h"

#include "LumarelAdapter.h"
#include "platform/ToolPaths.h"

#include <QLibrary>

namespace lumarel::osa {

namespace {

struct BusEntryPoints
{
    using MakeAdapter = ApplicationAdapter* (*)();
    using RevealFiles = bool (*)(const QStringList*);
    MakeAdapter makeAdapter = nullptr;
    RevealFiles revealFiles = nullptr;
    QString problem;
};

// Loaded once for the process (a loaded library is the process's anyway) and never unloaded: the
// adapters it made live until the end.
const BusEntryPoints& busModule()
{
    static const BusEntryPoints entries = [] {
        BusEntryPoints loaded;
        QLibrary library(ToolPaths::modulePath(ToolPaths::osaBusModule));
        if (!library.load()) {
            loaded.problem = library.errorString();
            return loaded;
        }
        loaded.makeAdapter = reinterpret_cast<BusEntryPoints::MakeAdapter>(
            library.resolve("lumarel_osa_make_lumarel_adapter"));
        loaded.revealFiles
            = reinterpret_cast<BusEntryPoints::RevealFiles>(library.resolve("lumarel_osa_reveal_files"));
        if (!loaded.makeAdapter || !loaded.revealFiles) {
            loaded = BusEntryPoints();
            loaded.problem = QStringLiteral("The session bus module lacks its entry points.");
        }
        return loaded;
    }();
    return entries;
}

// Stands for the program's adapter until the script first needs the program.
class LazyLumarelAdapter final : public ApplicationAdapter
{
public:
    QStringList names() const override { return {lumarelApplicationName()}; }
    QString bundleIdentifier() const override { return lumarelServiceName(); }
    Value get(const ObjectSpecifier& specifier) override { return adapter().get(specifier); }
    void set(const ObjectSpecifier& specifier, const Value& value) override
    {
        adapter().set(specifier, value);
    }
    std::optional<Value> command(const ObjectSpecifier& target, const CommandCall& call) override
    {
        return adapter().command(target, call);
    }
    ApplicationTerms terms() override
    {
        // Without the module the script compiles as if the program were not running; the run then
        // reports the module's problem.
        if (!m_adapter && !busModule().makeAdapter)
            return {};
        return adapter().terms();
    }
    bool takesReferences() const override { return true; }
    void setReplyTimeout(double seconds) override
    {
        m_timeoutSeconds = seconds;
        if (m_adapter)
            m_adapter->setReplyTimeout(seconds);
    }

private:
    ApplicationAdapter& adapter()
    {
        if (!m_adapter) {
            const BusEntryPoints& module = busModule();
            if (!module.makeAdapter) {
                throw ScriptException(makeError(errors::general,
                    QStringLiteral("%1 got an error: The session bus module could not be loaded: %2")
                        .arg(lumarelApplicationName(), module.problem)));
            }
            m_adapter.reset(module.makeAdapter());
            if (m_timeoutSeconds)
                m_adapter->setReplyTimeout(*m_timeoutSeconds);
        }
        return *m_adapter;
    }

    std::unique_ptr<ApplicationAdapter> m_adapter;
    std::optional<double> m_timeoutSeconds;
};

} // namespace

std::shared_ptr<ApplicationAdapter> makeLumarelAdapter()
{
    return std::make_shared<LazyLumarelAdapter>();
}

bool revealFilesOverBus(const QStringList& paths)
{
    const BusEntryPoints& module = busModule();
    return module.revealFiles && module.revealFiles(&paths);
}

} // namespace lumarel::osa
