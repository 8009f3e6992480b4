// PAPPL's raster callbacks for the MTX-R410: each job's pages go through ReceiptOutput
// (the raster job shared with the CUPS filter) to the printer's device. A job waits
// before its first byte while the printer has no paper, its cover is open, or it does not
// answer its status.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

namespace mtxapp {

bool startJob(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device);
bool startPage(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device, unsigned page);
bool writeLine(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device, unsigned y,
               const unsigned char *line);
bool endPage(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device, unsigned page);
bool endJob(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device);

// PAPPL 1.3.1 prints a PWG or Apple raster document while the client sends it, and
// refuses it with server-error-busy while another job prints; a document PAPPL may find
// to be raster (application/octet-stream, or no format) goes that way too. Such a
// document is given this format before PAPPL reads the request, so that it is spooled
// and printed by printDocument, which reads what the document is from its bytes.
inline constexpr const char *kSpooledFormat = "application/vnd.mtx-r410-spooled";

// Whether a Print-Job or Send-Document naming `format` (null: none) goes through
// kSpooledFormat.
bool spoolsAs(const char *format);

// Prints a spooled document (PNG, JPEG, PWG or Apple raster) with the SDK's own decoders,
// after checking it whole; anything else is refused with the reason as the job's message.
bool printDocument(pappl_job_t *job, pappl_device_t *device, void *context);

// Makes PAPPL hand every spooled document to printDocument, its own picture filters
// never (call before the printers are loaded).
void addDocumentFilters(pappl_system_t *system);

// Reads the printer's status into its state reasons (when no job holds the device).
bool updateStatus(pappl_printer_t *printer);

// Writes the test page into the printer's spool folder and names it.
const char *testPage(pappl_printer_t *printer, char *buffer, std::size_t size);

// Feeds a little paper: the printer has no other way to show which one it is.
void identify(pappl_printer_t *printer, pappl_identify_actions_t actions, const char *message);

}  // namespace mtxapp
