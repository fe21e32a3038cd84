# Stands in for a tool the Debian package needs and the machine lacks: says which, and fails.
message(FATAL_ERROR "making the Debian package needs $ENV{LUMENFOLD_MISSING}")
