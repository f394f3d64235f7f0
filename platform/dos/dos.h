#pragma once
// The DOS services over the host file system. Drive C is the host root; its
// current directory is the process's working directory in DOS form; every
// other drive has no disk. Host names are shown by their DOS (8.3) names.
//
// Results: the operations whose failure callers expect (opens, creates,
// finds, the current directory, renames) return a DOS error number, 0 for
// success. Every other failure ends the program with the run-time error
// report (a record read short is 100, written short 101).
//
// One header per concern; this one gathers them:
#include "platform/dos/attributes.h"  // attribute bits and how entries get them
#include "platform/dos/errors.h"      // DOS error numbers
#include "platform/dos/files.h"       // files of records, buffered
#include "platform/dos/find.h"        // find-first and find-next
#include "platform/dos/mask.h"        // the mask match and the search attribute
#include "platform/dos/names.h"       // DOS names and aliases
#include "platform/dos/paths.h"       // drives, current directory, resolution
#include "platform/dos/times.h"       // packed date and time
