// Whether standard error goes to a terminal, where a progress bar that redraws itself belongs.
#pragma once

bool standardErrorIsTerminal();
