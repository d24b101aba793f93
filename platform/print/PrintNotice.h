#pragma once

// The print-screen service of "/": the page in view goes to the printer (else to
// the prints file, PrintJob.h) while the calculator's "Printing!" notice blinks.
// It returns when the job is done, a few seconds at most, and at the earliest after
// a second, so that a print that ends at once can still be seen. A page that went
// nowhere sounds the fault tone at once and is told of at the end (UnprintedPages.h).
void printPageWithNotice();
