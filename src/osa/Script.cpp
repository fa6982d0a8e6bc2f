#include "osa/Script.h"

#include "osa/ScriptFile.h"
#include "osa/internal/Compiler.h"
#include "osa/internal/Interpreter.h"
#include "osa/internal/LargeStack.h"
#include "osa/internal/Parser.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

namespace lumarel::osa {

namespace {

// Runs `step` on the interpreter's stack and gives back its result.
template <typename T, typename Step> T onInterpreterStack(Step&& step)
{
    std::optional<T> result;
    try {
        internal::runOnLargeStack(interpreterStackBytes, [&] { result.emplace(step()); });
    } catch (const std::bad_alloc&) {
        return T(makeError(errors::outOfMemory, QStringLiteral("Out of memory.")));
    }
    return std::move(*result);
}

} // namespace

struct Script::Impl
{
    explicit Impl(ScriptEnvironment env)
        : environment(std::move(env))
    { }
    ScriptEnvironment environment;
    QString source;
    QString originPath;
    QString resourceFolder;
    bool runOnly = false;
    std::vector<std::pair<QString, std::optional<Value>>> savedProperties;
    ScriptLimits limits;
    // Shared by every run: the values a script keeps between runs stay counted.
    std::shared_ptr<ValueBudget> budget = std::make_shared<ValueBudget>(ScriptLimits().maxValueBytes);
    // The script objects its runs made: those that only hold each other are freed after each run.
    ScriptObjectRegistry objects;
    std::function<void(const Value&)> logHook;
    std::function<void(const Progress&)> progressHook;
    std::optional<internal::Program> program;
    internal::ScriptState state;
    std::atomic<bool> cancelled {false};
    std::mutex mutex; // guards progress and the delay wait
    std::condition_variable wake;
    Progress progress;
};

ScriptEnvironment::ScriptEnvironment(
    const ApplicationRegistry& applicationRegistry, DesktopHooks desktopHooks)
    : applications(&applicationRegistry)
    , desktop(std::move(desktopHooks))
{
    // A program that leaves a hook out is built wrong: no script of it may meet the gap.
    if (const QStringList missing = desktop.missing(); !missing.isEmpty())
        qFatal("The desktop hooks handed to scripts lack %s", qPrintable(missing.join(QStringLiteral(", "))));
}

Script::Script(ScriptEnvironment environment, QString source, QString originPath)
    : d(std::make_unique<Impl>(std::move(environment)))
{
    d->source = std::move(source);
    d->originPath = std::move(originPath);
}

Script::~Script()
{
    d->state = {};
    d->objects.collect();
}

Result<std::unique_ptr<Script>, ScriptError> Script::fromFile(
    ScriptEnvironment environment, const QString& path)
{
    const ScriptFileKind kind = scriptFileKind(path);
    const bool bundle = kind == ScriptFileKind::Bundle || kind == ScriptFileKind::Applet;
    if (bundle && !QFileInfo(path).isDir())
        return fail(makeError(errors::general, QStringLiteral("%1 is not a script bundle.").arg(path)));
    const QString filePath = bundle ? bundleMainScriptPath(path) : path;
    QFile file(filePath);
    if (!file.exists())
        return fail(makeError(errors::fileNotFound, QStringLiteral("File %1 wasn’t found.").arg(filePath)));
    if (QFileInfo(filePath).isDir() || !file.open(QIODevice::ReadOnly))
        return fail(makeError(-54, QStringLiteral("File %1 could not be read.").arg(filePath)));
    if (file.size() > maxScriptFileBytes)
        return fail(makeError(
            errors::general, QStringLiteral("The file %1 is too large for a script.").arg(filePath)));
    const QByteArray bytes = file.read(maxScriptFileBytes + 1);
    std::unique_ptr<Script> script;
    if (looksCompiled(bytes) || kind != ScriptFileKind::Text) {
        Result<std::unique_ptr<Script>, ScriptError> compiled
            = fromCompiled(std::move(environment), bytes, path);
        if (!compiled)
            return compiled;
        script = std::move(compiled).value();
    } else {
        std::optional<QString> text = decodeScriptText(bytes);
        if (!text)
            return fail(
                makeError(errors::general, QStringLiteral("The file %1 is not a script text.").arg(path)));
        script = std::make_unique<Script>(std::move(environment), std::move(*text), path);
    }
    if (bundle)
        script->setResourceFolder(bundleResourcesPath(path));
    return script;
}

Result<std::unique_ptr<Script>, ScriptError> Script::fromCompiled(
    ScriptEnvironment environment, const QByteArray& bytes, QString originPath)
{
    Result<CompiledScript> compiled = readCompiledScript(bytes);
    if (!compiled) {
        const QString& problem = compiled.error();
        return makeError(errors::general,
            originPath.isEmpty() ? problem : QStringLiteral("%1: %2").arg(originPath, problem));
    }
    auto script = std::make_unique<Script>(std::move(environment),
        compiled->runOnly ? compiled->compiledText : compiled->source, std::move(originPath));
    script->d->runOnly = compiled->runOnly;
    script->d->savedProperties = std::move(compiled->properties);
    if (Result<void, ScriptError> compiledScript = script->compile(); !compiledScript)
        return compiledScript.error();
    // The saved values must belong to the properties the script declares.
    const auto& declared = script->d->program->properties;
    const auto& saved = script->d->savedProperties;
    bool matches = declared.size() == saved.size();
    for (std::size_t i = 0; matches && i < saved.size(); ++i)
        matches = declared[i].name == saved[i].first;
    if (!matches)
        return makeError(errors::general, QStringLiteral("The compiled script is damaged."));
    return script;
}

Result<QByteArray, ScriptError> Script::compiledBytes(bool runOnly)
{
    if (!d->program) {
        if (Result<void, ScriptError> compiled = compile(); !compiled)
            return compiled.error();
    }
    if (d->runOnly && !runOnly)
        return makeError(
            errors::general, QStringLiteral("A run-only script can’t be saved with its source."));
    internal::ScriptState state;
    internal::RuntimeServices services = runtimeServices();
    if (Result<void, ScriptError> initialized = onInterpreterStack<Result<void, ScriptError>>(
            [&] { return internal::initializeProperties(*d->program, state, services); });
        !initialized)
        return initialized.error();
    std::vector<std::pair<QString, std::optional<Value>>> properties;
    for (std::size_t i = 0; i < d->program->properties.size(); ++i)
        properties.emplace_back(d->program->properties[i].name, state.globals[i]);
    QByteArray bytes = writeCompiledScript(d->source, runOnly, properties, &*d->program);
    properties.clear();
    state = {};
    d->objects.collect();
    return bytes;
}

bool Script::isRunOnly() const
{
    return d->runOnly;
}

void Script::setResourceFolder(const QString& folder)
{
    d->resourceFolder = folder;
}

const QString& Script::source() const
{
    return d->source;
}

const QString& Script::originPath() const
{
    return d->originPath;
}

void Script::setLimits(const ScriptLimits& limits)
{
    d->limits = limits;
    if (d->budget->limit() != limits.maxValueBytes)
        d->budget = std::make_shared<ValueBudget>(limits.maxValueBytes);
}

void Script::setLogHook(std::function<void(const Value&)> hook)
{
    d->logHook = std::move(hook);
}

void Script::setProgressHook(std::function<void(const Progress&)> hook)
{
    d->progressHook = std::move(hook);
}

Result<void, ScriptError> Script::compile()
{
    return onInterpreterStack<Result<void, ScriptError>>([this] { return compileHere(); });
}

Result<void, ScriptError> Script::compileHere()
{
    try {
        internal::ParseLimits parseLimits;
        parseLimits.maxDepth = d->limits.maxParseDepth > 0 ? d->limits.maxParseDepth : 200;
        const ApplicationRegistry* applications = d->environment.applications;
        parseLimits.applicationTerms = [applications](const QString& nameOrId, bool byId) {
            const std::shared_ptr<ApplicationAdapter> adapter
                = byId ? applications->byId(nameOrId) : applications->byName(nameOrId);
            return adapter ? adapter->terms() : ApplicationTerms();
        };
        internal::Program program = internal::parseProgram(d->source, parseLimits);
        internal::CompileServices services;
        services.applicationExists = [applications](const QString& name, bool byId) {
            return byId ? applications->byId(name) != nullptr : applications->byName(name) != nullptr;
        };
        services.libraryExists = d->environment.libraryExists;
        internal::resolveProgram(program, services);
        d->program = std::move(program);
        d->state = {};
        d->objects.collect();
        return {};
    } catch (const ScriptException& e) {
        d->program.reset();
        return e.error();
    } catch (const std::bad_alloc&) {
        d->program.reset();
        return makeError(errors::outOfMemory, QStringLiteral("Out of memory."));
    }
}

bool Script::isCompiled() const
{
    return d->program.has_value();
}

RunResult Script::execute(const QStringList& arguments)
{
    if (!d->program) {
        if (Result<void, ScriptError> compiled = compile(); !compiled)
            return compiled.error();
    }
    d->cancelled.store(false);
    const internal::RuntimeServices services = runtimeServices();
    RunResult result = onInterpreterStack<RunResult>(
        [&] { return internal::runProgram(*d->program, d->state, services, arguments); });
    d->objects.collect();
    return result;
}

internal::RuntimeServices Script::runtimeServices()
{
    internal::RuntimeServices services;
    services.resourceFolder = d->resourceFolder;
    for (const auto& saved : d->savedProperties)
        services.initialProperties.push_back(saved.second);
    services.applications = d->environment.applications;
    services.dialogs = d->environment.dialogs;
    services.desktop = &d->environment.desktop;
    services.cancelled = &d->cancelled;
    services.originPath = d->originPath;
    services.source = d->source;
    services.runOnly = d->runOnly;
    services.limits = d->limits;
    services.budget = d->budget;
    services.objects = &d->objects;
    services.log = d->logHook;
    Impl* impl = d.get();
    const std::optional<double> maxDelay = d->limits.maxDelaySeconds;
    services.delay = [impl, maxDelay](double seconds) {
        if (maxDelay)
            seconds = std::min(seconds, *maxDelay);
        std::unique_lock lock(impl->mutex);
        impl->wake.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 1e7)),
            [impl] { return impl->cancelled.load(); });
    };
    services.progress = [impl] {
        std::lock_guard lock(impl->mutex);
        return impl->progress;
    };
    services.setProgress = [impl](const Progress& p) {
        {
            std::lock_guard lock(impl->mutex);
            impl->progress = p;
        }
        if (impl->progressHook)
            impl->progressHook(p);
    };
    return services;
}

RunResult Script::callHandler(const QString& name, std::vector<Value> arguments)
{
    if (!d->program) {
        if (Result<void, ScriptError> compiled = compile(); !compiled)
            return compiled.error();
    }
    d->cancelled.store(false);
    const internal::RuntimeServices services = runtimeServices();
    return onInterpreterStack<RunResult>([&] {
        return internal::callProgramHandler(*d->program, d->state, services, name, std::move(arguments));
    });
}

void Script::cancel()
{
    {
        std::lock_guard lock(d->mutex);
        d->cancelled.store(true);
    }
    d->wake.notify_all();
}

Progress Script::progress() const
{
    std::lock_guard lock(d->mutex);
    return d->progress;
}

void Script::setProgress(const Progress& progress)
{
    std::lock_guard lock(d->mutex);
    d->progress = progress;
}

} // namespace lumarel::osa
