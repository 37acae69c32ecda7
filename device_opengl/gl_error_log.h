#pragma once
// Writes the pending GL error, if any, to the debugger output as "<label> <error text>\n".
// True when there was an error.
bool log_gl_error(const char* label);
