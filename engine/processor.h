// The job engine's entry: runs one tool over a job's input files, several at a time, and returns
// one result per file in input order. It keeps at most a per-tool number of files in flight,
// starts no new file once the job is stopped (those come back "Stopped"), binds every output a
// file reserves to that file so the outputs of a file that did not finish are deleted, reports
// progress thinned to half-percent steps plus one report per finished file, and removes the
// output folders the job created and left empty. The two tools that make one document out of
// all inputs (merging PDFs, pictures into one PDF) take the combined path instead.
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"
#include "engine/file_collector.h"
#include "engine/item_result.h"
#include "convert/job/job_control.h"
#include "convert/job/job_scope.h"
#include "convert/job/output_planner.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace quarrix {

namespace Processor {

// (files finished, total files, overall fraction 0…1). Called from any thread, one call at a
// time and in the order the reports were made; keep it quick, the next report waits for it.
using ProgressReport = std::function<void(int finished, int total, double fraction)>;

// Turns one input file into its result. The real one is processOne; tests pass their own.
using FileWork = std::function<ItemResult(const std::filesystem::path& file, OutputPlanner& planner,
                                          const JobControl* control, const ProgressCallback& progress)>;

// Runs the job. `roots` are the items the user gave before expansion; they only name the
// combined output. A null control means a job nothing pauses or stops. Never throws.
std::vector<ItemResult> run(Tool tool, const std::vector<std::filesystem::path>& files,
                            const std::vector<std::filesystem::path>& roots, const ToolOptions& options,
                            JobControl* control, const ProgressReport& progress);

// The per-file path with any per-file work: at most `width` files in flight, results in input
// order, progress thinning, clean-up of files that did not end done, empty folders removed.
std::vector<ItemResult> runEach(const std::vector<std::filesystem::path>& files, int width, OutputPlanner& planner,
                                JobControl& control, const ProgressReport& progress, const FileWork& work);

// One file through its tool: output folder, base name, the tool's branch, and exactly one result
// whatever happens (a stop ends it skipped "Stopped partway", any error ends it failed with the
// error's message). Never throws. `scope` is the job's, when the file is one of a job's.
ItemResult processOne(const std::filesystem::path& file, Tool tool, const ToolOptions& options,
                      OutputPlanner& planner, const JobControl* control, const ProgressCallback& progress,
                      JobScope* scope = nullptr);

// How many files of `tool` run at once on a machine with `cores` active processor cores: heavy
// video encoders two, tools that load a model or render pages a third of the cores (1 to 3),
// all others every core but two, never fewer than two.
int width(Tool tool, unsigned cores);
// The same for this machine.
int width(Tool tool);
// The encoder and decoder threads one file of `tool` may use: this machine's cores shared among
// the files that can be in flight when the file starts (a lone file gets them all), so parallel
// files don't fight over cores and a draining batch leaves none idle. Outside a job: the cores
// shared among the tool's width.
int threadsPerFile(Tool tool);

using FileCollector::fileSize;

}  // namespace Processor

}  // namespace quarrix
