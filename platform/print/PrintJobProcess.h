#pragma once

// A print job runs in a process of its own: the program started again under the
// name jobProcessName. The calculator can then end a job that overruns at once,
// however the server answers (kill, not a timeout libcups may restart), and never
// maps libcups itself.
//
//   jobProcessName print                 the page on standard input, to the default
//                                        destination (PRINTER, LPDEST and lpoptions
//                                        apply, as for lp)
//   jobProcessName cancel QUEUE JOB-ID   cancels a job that did not get its page
//
// It tells the calculator how it goes, a line at a time on standard output:
//   job JOB-ID QUEUE   the server has made the job
//   printed            the server has confirmed the whole page
//   cancelled          the job is cancelled
//   failed REASON      what kept the page from the printer, in words for the user
// A job that ends without "printed" did not print.
//
// Once the server has made the job, a print told to end by SIGTERM (the calculator
// is ending with the page not yet confirmed), or one that finds itself past its
// orphan limit, turns into the cancel of that job, so that no empty job is left
// waiting on the server; the cancel then ends itself within cancelDeadlineMs,
// whether or not the calculator is still there.
namespace PrintJobProcess {

inline constexpr const char* jobProcessName = "tallyrex-print-job";

// The running program itself, whatever its name or path on disk is now.
inline constexpr const char* thisProgram = "/proc/self/exe";

// The whole of a print, from the start of the process to the server's confirmation,
// and of a cancel; the calculator ends a job process that takes longer.
inline constexpr int printDeadlineMs = 4000;
inline constexpr int cancelDeadlineMs = 1000;

// True when the program was started as a job process (argv[0] says so).
bool startedAsOne(int argc, char** argv);

// The job process's whole run; its exit status.
int run(int argc, char** argv);

} // namespace PrintJobProcess
