#pragma once
// Which transfer each download and upload item number runs. The GUI and the
// command-line front end register the same set, so both run the same code.

class TSessions;

void RegisterItemTransfers(TSessions &sessions);
