/*
 * Moves the user's choices through one path: operations on the inputs or options store the new
 * value, signal it if it changed, and start a folder scan where the file set may differ. A scan
 * works on copies in the background pool and posts its result back, so members change only on the
 * main thread. A generation number lets just the newest scan apply its result, which may then also
 * pick a tool. The dialog operations feed their answers into the same add and option updates.
 */
#include "app/app_state.h"

#include "app/app_texts.h"
#include "app/real_services.h"
#include "catalog/file_kind.h"
#include "platform/fs/file_system.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <set>

namespace quarrix {

namespace {

// Not an owner: the instance belongs to its Qt parent, and its destructor resets this pointer.
AppState* sharedState = nullptr;

// The fitting tool for files opened from outside, by the first kind present.
constexpr std::pair<InputKind, Tool> fittingTools[] = {
    {InputKind::Pdf, Tool::PdfToImages},         {InputKind::Image, Tool::RemoveBackground},
    {InputKind::Lottie, Tool::OptimizeLottie},   {InputKind::Svg, Tool::ExportSVG},
    {InputKind::Video, Tool::CompressVideo},     {InputKind::Audio, Tool::ConvertAudio},
    {InputKind::Document, Tool::Markdown},
};

}  // namespace

AppState::AppState(AppServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    m_options = m_services.optionsStore->load();
    // A few at once: a scan of a slow network folder must not hold up the next job's collection.
    m_backgroundPool.setMaxThreadCount(4);
    m_jobPool.setMaxThreadCount(1);
    // Never let an idle pool thread expire mid-run: the job thread is reused for every job.
    m_jobPool.setExpiryTimeout(-1);
    // The handler may outlive this object, so it holds a guarded pointer instead of a bare `this`.
    QPointer<AppState> self(this);
    m_services.notifier->setControlHandler([self](const QUuid& job, Notifier::Control control) {
        if (self) self->handleControl(job, control);
    });
}

// The order matters. Cancelling first lets a running job end early, so the wait for its pool is
// shorter. The handler is removed here because the guarded pointer turns null only in QObject's
// destructor, after the members are already gone. Both pools must be idle before the body ends,
// since their tasks use `this` and the engine through raw pointers.
AppState::~AppState() {
    if (m_control) m_control->cancel();
    m_services.notifier->setControlHandler({});
    m_backgroundPool.waitForDone();
    m_jobPool.waitForDone();
    if (sharedState == this) sharedState = nullptr;
}

AppState& AppState::shared() {
    if (!sharedState) makeShared(defaultAppServices(), QCoreApplication::instance());
    return *sharedState;
}

AppState& AppState::makeShared(AppServices services, QObject* parent) {
    // The first call decides: once an instance exists, the services and parent passed here are
    // dropped.
    if (!sharedState) sharedState = new AppState(std::move(services), parent);
    return *sharedState;
}

// Queued even when called on the main thread, so the action runs after the current function has
// returned to the event loop. Qt discards it if this object is destroyed first.
void AppState::post(std::function<void()> action) {
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// Properties ------------------------------------------------------------------------------------

void AppState::setSelectedTool(Tool tool) {
    publish(m_selectedTool, tool, &AppState::selectedToolChanged);
    setShowingSettings(false);
}

void AppState::setShowingSettings(bool showing) { publish(m_showingSettings, showing, &AppState::showingSettingsChanged); }

void AppState::setOptions(const ToolOptions& options) {
    if (options == m_options) return;
    // A copy, because the comparisons below need the old values after m_options is overwritten.
    // The rescan reads m_options, so it has to follow the assignment.
    const ToolOptions previous = m_options;
    m_options = options;
    m_services.optionsStore->save(m_options);
    emit optionsChanged(m_options);
    if (previous.includeSubfolders != m_options.includeSubfolders) rescan();
    if ((previous.appearance != m_options.appearance || previous.theme != m_options.theme) && m_services.applyLook)
        m_services.applyLook(m_options);
}

void AppState::updateOptions(const std::function<void(ToolOptions&)>& change) {
    ToolOptions copy = m_options;
    change(copy);
    setOptions(copy);
}

// Inputs ----------------------------------------------------------------------------------------

void AppState::setInputs(Paths inputs) {
    publish(m_inputs, std::move(inputs), &AppState::inputsChanged);
    // Also runs when the list is unchanged and no signal was sent, which picks up files that
    // changed on disk.
    rescan();
}

void AppState::add(const Paths& items) {
    std::set<std::filesystem::path> present;
    for (const auto& input : m_inputs) present.insert(fs::standardized(input));
    Paths inputs = m_inputs;
    for (const auto& item : items)
        if (!present.contains(fs::standardized(item))) inputs.push_back(item);
    // Items are only ever appended, so an equal size means nothing was new.
    if (inputs.size() != m_inputs.size()) setInputs(std::move(inputs));
    setShowingSettings(false);
}

void AppState::open(const Paths& items) {
    // Set before the scan starts and kept until a scan is applied. If another rescan overtakes
    // this one, the newer scan does the picking.
    m_pickToolAfterScan = true;
    publish(m_results, {}, &AppState::resultsChanged);
    setInputs(items);
    // Files handed over are shown, not added behind the settings page.
    setShowingSettings(false);
}

void AppState::remove(const std::filesystem::path& item) {
    Paths inputs = m_inputs;
    // Compares the paths as given, unlike add: removing /a/b leaves an input written /a/./b in
    // place.
    std::erase(inputs, item);
    setInputs(std::move(inputs));
}

void AppState::clear() {
    setInputs({});
    m_statusJob.reset();
    publish(m_results, {}, &AppState::resultsChanged);
    publish(m_status, QString(), &AppState::statusChanged);
}

void AppState::rescan() {
    // Makes every scan still under way outdated. With scans 4 and 5 running, the result of 4 is
    // dropped and isScanning stays true until 5 is applied.
    const int generation = ++m_scanGeneration;
    const Paths items = m_inputs;
    const Subfolders subfolders = m_options.includeSubfolders ? Subfolders::Include : Subfolders::Skip;
    publish(m_isScanning, true, &AppState::isScanningChanged);
    JobEngine* engine = m_services.engine.get();
    m_backgroundPool.start([this, engine, generation, items, subfolders] {
        Paths expanded = engine->expand(items, subfolders);
        std::map<InputKind, int> counts;
        for (const auto& file : expanded)
            if (const auto kind = fileKind(file)) ++counts[*kind];
        post([this, generation, expanded = std::move(expanded), counts = std::move(counts)]() mutable {
            applyScan(generation, std::move(expanded), std::move(counts));
        });
    });
}

void AppState::applyScan(int generation, Paths expanded, std::map<InputKind, int> counts) {
    // An older scan that finished late: the newer one applies its own result.
    if (generation != m_scanGeneration) return;
    // Stored before the signals below, so a watcher of `expanded` that calls count() gets numbers
    // of the same scan.
    m_kindCounts = std::move(counts);
    publish(m_expanded, std::move(expanded), &AppState::expandedChanged);
    publish(m_isScanning, false, &AppState::isScanningChanged);
    if (m_pickToolAfterScan) {
        m_pickToolAfterScan = false;
        pickFittingTool();
    }
}

// Keeps the selected tool if at least one file suits it. Otherwise table order decides, not
// quantity: one PDF among ten videos selects PdfToImages. With no match the tool stays as it is.
void AppState::pickFittingTool() {
    if (count(inputKind(m_selectedTool)) >= 1) return;
    for (const auto& [kind, tool] : fittingTools) {
        if (count(kind) >= 1) {
            setSelectedTool(tool);
            return;
        }
    }
}

int AppState::count(InputKind kind) const {
    int total = 0;
    for (const auto& [detected, number] : m_kindCounts)
        if (accepts(kind, detected)) total += number;
    return total;
}

Paths AppState::allOutputs() const {
    Paths outputs;
    for (const auto& result : m_results) outputs.insert(outputs.end(), result.outputs.begin(), result.outputs.end());
    return outputs;
}

// Choosers --------------------------------------------------------------------------------------

void AppState::chooseFiles() {
    const Paths chosen = m_services.fileChooser->choose({FileChooser::Pick::Files, true, false, AppTexts::addButton(),
                                                         AppTexts::chooseInputsMessage(), inputKind(m_selectedTool)});
    if (!chosen.empty()) add(chosen);
}

void AppState::chooseFolder() {
    const Paths chosen = m_services.fileChooser->choose(
        {FileChooser::Pick::Folder, false, false, AppTexts::addButton(), AppTexts::chooseInputsMessage()});
    if (!chosen.empty()) add(chosen);
}

void AppState::chooseOutputFolder() {
    const Paths chosen =
        m_services.fileChooser->choose({FileChooser::Pick::Folder, false, true, AppTexts::useFolderButton(), {}});
    if (chosen.empty()) return;
    // Two changes, each saved, as two controls would make them.
    updateOptions([&](ToolOptions& options) { options.customOutputPath = chosen.front().string(); });
    // Switched after the path is stored, so no watcher sees Custom paired with the previous
    // folder.
    updateOptions([](ToolOptions& options) { options.outputLocation = OutputLocation::Custom; });
}

void AppState::chooseAudioVideoImage() {
    const Paths chosen = m_services.fileChooser->choose(
        {FileChooser::Pick::Image, false, false, AppTexts::useImageButton(), AppTexts::chooseImageMessage()});
    if (chosen.empty()) return;
    updateOptions([&](ToolOptions& options) { options.audioVideoImagePath = chosen.front().string(); });
    updateOptions([](ToolOptions& options) { options.audioVideoPicture = AudioVideoPicture::ChosenImage; });
}

}  // namespace quarrix
