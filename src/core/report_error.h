#pragma once

#include "visa.h"

// Shows the error popup for a failed driver or VISA call: what the program
// was doing (phrase), the status in decimal and hexadecimal and the driver's
// text for it.  Always returns -1.
int ReportError(const char* title, const char* phrase, ViStatus status);

// How many errors ReportError has shown so far: an action compares the
// count before and after to know whether it went through.
int errors_reported();

// Composes the popup text into buffer (always terminated, cut to fit).
void compose_error_text(char* buffer, std::size_t size, const char* phrase, ViStatus status,
                        const char* driverText);
