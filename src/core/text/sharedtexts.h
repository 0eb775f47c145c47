/*
 * Collects every text the program shows in plain structs whose English values are default member
 * initializers, so a default-built object already holds the whole English set. TMessageTexts holds
 * the messages, most with QString::arg placeholders %1, %2 and so on. TLanguageKey pairs a key of
 * a language file with a pointer to one of those fields, so a loader can overwrite a field found
 * by its key. TSharedTexts bundles the messages with item and model names and one TGridTexts per
 * grid, and it derives its price and stock defaults from the locale. TPLUColumn numbers the PLU
 * grid's columns; TDeptColumn numbers the department grid's five columns, dcNo 0 to dcUpdate 4.
 */
#pragma once
// The program's shared texts: messages, item names, model names and the
// titles, defaults and length limits of the grids. Each is one value that every
// user reads when it shows the text, so a language file that replaces it
// changes it everywhere.

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// A default-constructed value is the English set, and replacing one field changes only that text.
// QString::arg fills the lowest-numbered placeholder first, and every occurrence of it, so a
// translation that puts %2 before %1 still receives its arguments in the same order.
struct TMessageTexts {
    QString sConnect = "Connect";
    QString sCheckRegisterStatus = "Check ecr status";
    QString Disconnect = "Disconnect";
    QString Download = "Download:";
    QString Upload = "Upload:";
    QString sReportNotCleared = "ECR report don't clear!";
    QString sPLUReportNotCleared = "Update PLU:ECR report don't clear!";
    QString sRegisterOnSale = "ECR is on Sale!";
    QString sRegisterTypeWrong = "ECR Type is error.";
    QString sPLUDeptInvalid = "The Id of Deparment is no valid";
    QString sPLUStockInvalid = "The Stcock of Plu is no valid";
    QString sPLUPriceInvalid = "The Price of Plu is no valid";
    QString sPackagePriceInvalid = "The Price of Package is no valid";
    QString sPLURecycleInvalid = "The value of Recycle  is no valid";
    QString sTaxInvalid = "The value of Tax  is no valid";
    // These five texts use printf-style %d placeholders, which QString::arg does not replace. They
    // are filled in order of appearance, so a replacement text must keep both %d in the same
    // order.
    QString sPLUNameRepeat = "PLU name repeat: No. %d and No. %d";
    QString sPLUBarcodeRepeat = "PLU BCode repeat: No. %d and No. %d";
    QString sDeptNameRepeat = "Dept name repeat: No. %d and No. %d";
    QString sPLUDeptNameRepeat = "PLU name and Dept name repeat: No. %d and No. %d";
    QString sDeptPLUNameRepeat = "Dept name and PLU name repeat: No. %d and No. %d";
    QString sDeptPriceInvalid = "The Price of Dep is no valid";
    QString sRangeError = "Invalid PLU range";
    QString sTaxEmpty = "The value of Tax can't be empty";
    QString sPLUNameEmpty = "The name of PLU can't be empty";
    QString sPLUBarcodeEmpty = "The BarCode of PLU can't be empty";
    QString sDeptEmpty = "The value of Dep can't be empty";
    QString sFileNotSaved = "File has not been saved,save it now?";
    QString sInvalidFile = "Not a valid file!";
    QString sFileMissing = "File is not exist!";
    QString sDownloadProgram = "Download Program";
    QString sDownloadProgramError = "Download Program...Error";
    QString sWaitOneSecond = "Wait 1 second...";
    QString sReceiveData = "Receive Data";
    QString sUploadDataRange = "Upload data range";
    QString sError = "...Error";
    QString sUploadReport = "Upload report";
    QString sPasswordLength = "The length of Password muse be 3 dits!";
    QString sTesting = "Testing...";
    QString sRegisterFound = "Marvo found!";
    QString sNoRegisterFound = "No marvo found.";
    QString sApplyFoundPort = "Port found! Do you want to apply it?";
    QString sOpenPortError = "Error opening";
    QString sOpenPortAdvice = "please select other ports.";
    // %1 is a count of decimals, filled by arg; the rest of the sentence is fixed.
    QString sBadPriceDecimals =
        "The register reports %1 price decimals; no price can be moved with that many.";
    QString sModelNotStored = "The register's model could not be stored in %1: %2";
    QString sTraceNotOpened = "The trace file %1 cannot be written: %2";
    QString sSettingsNotSaved = "The settings could not be saved in %1: %2";
    QString sNoAnswer =
        "No register answered on %1. Check that it is switched on, the cable, the port "
        "(Communication > Setting) and that the register is in PC communication mode.";
    // The text takes four arguments in order. Filled with "PLU", 7, "1.2.3" and 2, it reads: PLU
    // NR.7: "1.2.3" is no number the register can take with 2 decimals; nothing was sent.
    QString sCellDoesNotFit =
        "%1 NR.%2: \"%3\" is no number the register can take with %4 decimals; nothing was sent.";
    // Why a port could not be opened, and what the operator can do.
    QString sOpenNoDevice = "No device is assigned to %1.";
    QString sOpenCannot = "cannot be opened";
    // … when the system refused the device: %1 its group, which may use it.
    QString sOpenAdvicePermission =
        "Your user may not use this port. Add the user to the group \"%1\" (sudo "
        "usermod -aG %1 $USER), then log out and in again.";
    QString sOpenAdviceBusy = "Another program holds this port. Close that program and try again.";
    QString sOpenAdviceNotFound =
        "There is no such device. Check the cable, or assign the right device to this COM "
        "number under Communication > Setting.";
    // … of a register behind a serial device server (tcp://HOST:PORT).
    QString sOpenAdviceTcpAddress =
        "Write a network port as tcp://HOST:PORT, for example tcp://192.168.1.50:4001.";
    QString sOpenAdviceUnknownHost =
        "This host name is not known. Check its spelling, or give the device server's IP "
        "address instead.";
    QString sOpenAdviceRefused =
        "Nothing accepts connections at this address. Check that the serial device server "
        "(or ser2net) is running, its TCP port number, and that no other program is connected "
        "to it.";
    QString sOpenAdviceNoReply =
        "The device server does not answer. Check that it is switched on and connected to the "
        "network, and its address.";
    // … when the system refused the device and joining its group would not
    // help: %1 the group the user is listed in, or the device's owner.
    QString sOpenAdviceLogInAgain =
        "Your user is in the group \"%1\" of this port, but this login began before it was "
        "added: log out and in again.";
    // As in sOpenAdvicePermission, both occurrences of %1 receive the same owner name from one arg
    // call.
    QString sOpenAdviceOwnerOnly =
        "Only its owner (%1) may use this device, and no group your user could join: run the "
        "program as %1, or ask the administrator to give your user access to the device.";
    QString sOpenAdviceNoAccess = "Your user may not use this port.";
    QString sDeptDefaultName = "GRUPA";
    QString sInputDataError = "Input data error!";
    QString sPassword = "Password";
    // CSV import and export of the PLU and department tables.
    QString sCsvNoHeader = "The file has no header row naming a column of the table.";
    QString sCsvTooLarge = "the file is too large for a table.";
    // %2 is the highest row number. For a table of 500 rows and the cell "0", it reads: "0" is not
    // a row number of the table (1 to 500).
    QString sCsvNoRow = "\"%1\" is not a row number of the table (1 to %2)";
    QString sCsvRowTwice = "row %1 is given a second time (first on line %2)";
    // %1 names the column, %2 the refused value and %3 the character limit.
    QString sCsvTooLong = "%1: \"%2\" is longer than %3 characters";
    QString sCsvNotAccepted = "%1: \"%2\" is not accepted";
    QString sCsvLine = "Line %1: %2";
    // %1 is the count of refused rows and %2 the total row count; sCsvRefusedOne takes the case of
    // one refused row, since arg cannot change "rows" to "row".
    QString sCsvRefused = "Nothing was imported: %1 rows of %2 were refused.";
    QString sCsvIgnored = "Columns ignored: %1";
    QString sCsvImported = "%1 rows imported from %2.";
    QString sCsvExported = "The table was saved as %1.";
    // %1 is the missing column's title and %2 the number of items the table holds now, which the
    // text gives as the reason nothing was imported.
    QString sCsvNoNameColumn =
        "The file has no \"%1\" column. An import replaces the whole table and would remove its "
        "%2 items; nothing was imported. (To change only some columns of the rows a file names, "
        "update them by a key: \"Import price list...\" in the window, import --update on the "
        "command line.)";
    QString sCsvNoItemRow =
        "The file has no row with a \"%1\". An import replaces the whole table and would remove "
        "its %2 items; nothing was imported.";
    // Three arguments: the column, the whole value, and the one character that was refused.
    QString sCsvCharRefused = "%1: \"%2\" holds the character %3, which this column does not take";
    // %1 counts the rounded values and %2 is the decimal count they were rounded to;
    // sCsvStocksRounded follows the same order.
    QString sCsvPricesRounded = "%1 prices rounded to %2 decimals";
    QString sCsvStocksRounded = "%1 stocks rounded to %2 decimals";
    // A price list: the rows a CSV file names by a key, updated.
    QString sCsvNoBarcodeKey =
        "The department table has no barcodes: the key is the number or the name.";
    QString sCsvNoKeyColumn = "The file has no column for the key \"%1\"; nothing was changed.";
    QString sCsvNothingToChange =
        "The file has no column to change besides the key \"%1\"; nothing was changed.";
    // In these key texts, %1 is the key column's name and %2 the key's value; the further numbers
    // are row or line numbers.
    QString sCsvKeyTwice = "%1 \"%2\" is in two rows, %3 and %4";
    QString sCsvKeyRepeated = "%1 \"%2\" was given on line %3 with other values";
    QString sCsvUnmatched = "%1 \"%2\" matches no row";
    QString sCsvAddNoName = "%1 \"%2\" matches no row and has no %3 to be added with";
    QString sCsvNoEmptyRow = "%1 \"%2\" matches no row and no empty row is left for it";
    // Five arguments in order: changed cells, changed rows, unmatched lines, rounded prices, and
    // their decimal count.
    QString sCsvUpdateSummary =
        "%1 cells changed in %2 rows; %3 lines matched nothing; %4 prices rounded to %5 decimals";
    QString sCsvRowsAdded = "%1 rows added";
    // Filled with 5, "Milk", "Price", "1.20" and "1.35", it reads: PLU 5 Milk: Price 1.20 -> 1.35.
    // sCsvChangeDept takes the same five arguments.
    QString sCsvChangePLU = "PLU %1 %2: %3 %4 -> %5";
    QString sCsvChangeDept = "Department %1 %2: %3 %4 -> %5";
    QString sCsvUpdateRefused = "Nothing was changed: %1 lines of %2 were refused.";
    QString sCsvDryRun = "Nothing was written (a dry run).";
    QString sCsvNoChange = "Nothing to change.";
    QString sCsvColumnIgnored = "(ignored)";
    // Logos and SD-card folders.
    QString sFileNotRead = "%1 cannot be read: %2";
    QString sLogoNotRead = "The picture %1 cannot be read: %2";
    QString sLogoTooTall =
        "The picture %1 is %2 pixels high; a logo %3 pixels wide can have at most %4 rows.";
    QString sLogoNotSaved = "The logo could not be saved in %1: %2";
    // The byte count 3072 is written into this text, while sSDSystemSetSize takes the size as %3.
    QString sSDSystemSetTooLong =
        "%1 holds %2 bytes, more than the 3072 bytes of the register's parameters; the settings "
        "were left as they were.";
    // The service functions: memory dump and program download.
    QString sProgramFileShort =
        "%1 is too short for a register program (%2 bytes): it has no %3. Nothing was sent.";
    // %3 is the last page number, one less than %2. For a file of 40 pages, it reads "has 40 pages
    // (0 to 39)".
    QString sUpdateBeyondEnd =
        "%1 has %2 pages (0 to %3), but the download starts at page %4 ([Address] Update in "
        "SYSTEM.CFG). Nothing was sent.";
    QString sUpdateTooLow =
        "%1: the download is set to start at page %2 ([Address] Update in SYSTEM.CFG), but "
        "block numbers 0 and 1 are the start and the end of a download. Nothing was sent.";
    QString sProgramTooLarge =
        "%1 has %2 pages: block numbers end at 65535, so no register takes it. Nothing was sent.";
    // Seven arguments; the two "\n" make a blank line between the question and the details, one
    // line per detail.
    QString sProgramConfirm =
        "Send this program to the register?\n\nFile: %1\nSize: %2 bytes\nPages: %3\nFirst page "
        "sent: %4 (%5 blocks)\nStart word: %6\nSum: %7";
    QString sDumpNotSaved = "The memory dump could not be saved in %1: %2";
    QString sListingIsIn = "The listing could not be opened; it is in %1";
    // %1 names the secret (sServicePasswordName or sAccessCodeName fit here), %2 the file and %3
    // the key in section [Access].
    QString sSecretBroken =
        "The %1 stored in %2 ([Access] %3) was not made by this program, so nothing opens with "
        "it. Delete that key to return to the factory value.";
    // Texts of the windows' own lines, messages and file dialogs.
    QString sRegisterOn = "%1 on %2";
    // This singular text and the plural one after it end in ", ", so the sentence goes on with
    // sNoneRefused or sRefusedRows.
    QString sPLUSentOne = "%1 PLU record sent, ";
    QString sPLUSent = "%1 PLU records sent, ";
    QString sNoneRefused = "none refused";
    QString sRefusedRows = "%1 refused: ";
    QString sBackupFailed = "The backup of the register failed (%1); nothing was sent.";
    QString sBackupIn = "backup in %1";
    QString sVerifyNotRead = "the verification could not read the register";
    QString sRecordsVerified = "%1 records verified";
    QString sRecordsDiffer = "%1 records differ";
    // The singular of sRecordsDiffer, which holds a fixed 1 instead of a placeholder.
    QString sRecordDiffers = "1 record differs";
    // Ends in a colon, so a list of the differing records can follow it.
    QString sRecordsStillDiffer = "%1 records still differ on the register after a second sending:";
    QString sRestoreConfirm =
        "Send the backup of %1 back to the register? It overwrites what the register holds now.";
    QString sBackupSent = "Backup of %1 sent to the register";
    QString sNotVerified = "not verified";
    QString sReadsConfirmed = "every block read until two reads agreed (verified)";
    // How a session ended that did not run to its end.
    QString sSessionBrokeOff = "The register stopped answering during %1";
    QString sSessionRefused = "The register refused %1";
    QString sSessionCancelled = "Cancelled during %1";
    QString sSessionPCSide = "%1 could not be done on this computer";
    QString sSessionStart = "the start of the session";
    // %1 is a count of records and %2 names the last acknowledged one; sSessionNoneAcknowledged
    // covers the case where no record was acknowledged.
    QString sSessionProgress = "%1 records sent, the last acknowledged: %2";
    QString sSessionNoneAcknowledged = "%1 records sent, none acknowledged";
    QString sSessionItemsDone = "finished before it: %1";
    QString sChooseBackup = "Choose the backup to send back to the register:";
    QString sNoBackup = "There is no backup in the program folder yet.";
    QString sClearsPLUs = "This clears %1 PLUs on the register that your table leaves empty";
    QString sLogoSent = "%1 sent: %2 x %3 pixels";
    // The one-block form of sLogoSize, with the block count written out and no %4.
    QString sLogoSizeOne = "%1 x %2 pixels, %3 bytes in 1 block";
    QString sLogoSize = "%1 x %2 pixels, %3 bytes in %4 blocks";
    QString sSDLoaded = "SD card data loaded from %1";
    QString sSDFolderCaption = "File folder";
    // In each filter, the patterns stand in the parentheses at the end, after the description; a
    // replacement text must keep that group there for the file dialog to match files.
    QString sFilterPLU = "PLU files(*.PLU) (*.PLU *.plu)";
    QString sFilterText = "File(*.txt) (*.txt)";
    QString sFilterCsvOpen = "CSV (*.csv *.CSV *.txt)";
    QString sFilterCsvSave = "CSV (*.csv)";
    QString sFilterBinary = "Binary Files (*.BIN *.bin)";
    QString sFilterBmp = "BMP Files (*.bmp *.BMP)";
    QString sFilterHex = "Hex Files (*.hex *.HEX)";
    // %1 receives the pattern list, which ends up in the final parentheses.
    QString sFilterPicture = "Picture Files (%1)";
    QString sFilterSDCard = "SD card files (*.hex *.HEX)";
    QString sNoPrinter =
        "No printer is set up on this computer. Set up a default printer and try again.";
    QString sPrinterFailed = "The printer %1 could not print the PLU list.";
    QString sPasswordBox = "PassWord";
    // These two names fill %1 of the secret texts below. sSecretWrong filled with sAccessCodeName
    // reads: The current access code is not right.
    QString sServicePasswordName = "service password";
    QString sAccessCodeName = "access code";
    QString sSecretWrong = "The current %1 is not right.";
    // %2 is a reason, and the lower-case sSecretEmpty and sSecretBlankEnds fit it: "The new access
    // code cannot be used: it is empty."
    QString sSecretUnusable = "The new %1 cannot be used: %2.";
    QString sSecretRepeat = "The new %1 and its repetition differ.";
    QString sSecretNotSaved = "The %1 could not be saved in %2: %3";
    QString sBuild = "Build  %1";
    QString sVersion = "Version %1";
    // Reasons the core words: item files, CSV import, backups and their check.
    QString sCannotSave = "Cannot save %1: %2";
    QString sCannotRead = "Cannot read %1: %2";
    QString sIsFolder = "is a folder";
    QString sCsvCellRefused = "%1: \"%2\": %3";
    QString sFolderNotMade = "%1: the folder cannot be made";
    QString sBackupNothing = "nothing of this download can be read back from the register";
    QString sBackupNotRead = "the register's tables could not be read";
    QString sBackupNotWritten = "the item files could not be written";
    QString sImageNoManifest = "%1: no such file; the folder holds no register image";
    QString sImageManifestChanged =
        "%1 has been changed or cut short since the backup wrote it; nothing of it is sent";
    QString sImageFileMissing = "%1 lists %2, which is missing; nothing of the backup is sent";
    QString sImageFileChanged =
        "%1 lists %2, which has been changed or cut short since; nothing of the backup is sent";
    // Seven arguments: the folder, then model, record size and decimals of the backup, then the
    // same three of the register in use.
    QString sImageRegisterDiffers =
        "The backup in %1 is of model %2 with %3-byte PLU records and %4 price decimals; the "
        "register in use is model %5 with %6-byte PLU records and %7 price decimals. Nothing was "
        "sent.";
    // Worded like sClearsPLUs, with the backup in place of the table.
    QString sRestoreClearsPLUs = "This clears %1 PLUs on the register that the backup holds empty";
    QString sBackupFolderTaken = "%1: no free folder name for the backup";
    // What still differs after a download: the item and the field.
    QString sVerifyDepartment = "department";
    QString sVerifyRecycling = "recycling";
    QString sVerifyParameter = "parameter";
    QString sVerifyFastKeys = "fast keys";
    QString sVerifyRecord = "record";
    // One of the field words that name what still differs, each in lower case to fit inside
    // sRegisterNotAsKnown's %1.
    QString sVerifyByte = "byte %1";
    QString sVerifyKey = "key";
    // Sessions, service functions, SD card, logo, network ports, language file.
    QString sTariffItem = "Tariff";
    QString sCarsItem = "CARS";
    QString sItemNotSendable = "%1: this item cannot be sent by this version";
    QString sItemNotReadable = "%1: this item cannot be read by this version";
    QString sParametersNotSaved = "The register's parameters could not be saved in %1: %2";
    QString sDumpBasePage = "the base page must lie in 0 .. FFFF";
    QString sDumpPageCount = "the page count must lie in 1 .. %1";
    QString sDumpArea = "the area is ROM or RAM";
    QString sNoRegularFile = "it is no regular file";
    QString sProgramStartWord = "start word (%1 bytes before its end)";
    QString sProgramVectorIndex = "vector index at offset 0x%1";
    QString sProgramVectorEntry = "vector entry at offset 0x%1";
    QString sSecretEmpty = "it is empty";
    QString sSecretBlankEnds =
        "it begins or ends with a blank or a control character, which every answer loses";
    QString sNoSuchFolder = "no such folder";
    QString sLogoTooLarge = "a logo has at most %1 bytes";
    QString sTcpNotAddress = "not an address tcp://HOST:PORT";
    // %1 is a number of seconds.
    QString sTcpNoConnection = "no connection within %1 s";
    QString sLanguageFileTooLarge = "larger than %1 bytes";
    QString sPortNotSaved = "The port could not be saved to %1:\n%2";
    QString sAsComNumber = "as COM%1";
    QString sTcpDeviceInfo =
        "A serial device server over the network (raw TCP): set its line to 115200 baud, 8N1.";
    // The grid: a key the cell does not take.
    QString sKeyRefused = "%1 does not take the key \"%2\"";
    // Three arguments: the file, its size in bytes, and the largest size allowed.
    QString sSettingsTooLarge =
        "%1 holds %2 bytes, more than the %3 bytes a settings file of this program may have; it "
        "was neither read nor changed.";
    QString sLogoPictureTooLarge = "A logo picture may have at most %1 bytes; %2 has %3 bytes.";
    // Five arguments; %5, the number of bytes present, is below %4, the number the header
    // declares.
    QString sLogoPixelsMissing =
        "The picture %1 is cut short: its header declares %2 x %3 pixels in %4 bytes, but only %5 "
        "bytes of them are in the file.";
    QString sSDRefused =
        "Nothing was loaded from the SD card in %1; the tables and the settings are as they were:";
    // For 1000 bytes and 64-byte records it applies, since 1000 is 15 records of 64 bytes with 40
    // bytes left over.
    QString sSDNotWholeRecords =
        "%1 holds %2 bytes, which is not a whole number of %3-byte records";
    QString sSDSystemSetSize = "%1 holds %2 bytes; the register's parameters are exactly %3 bytes";
    // Five arguments: file, field, value, and the lower and upper bounds.
    QString sSDOutOfRange = "%1: %2 = %3 is out of range (%4 to %5)";
    QString sSDNotPrintable =
        "%1: %2 holds the byte 0x%3, which is no character the register prints";
    QString sSDSameTable = "%1 and %2 both hold the %3 table; keep only one of them";
    // Follows a shortened list of problems, with %1 the number left out.
    QString sSDMoreProblems = "... and %1 more";
    QString sSDEmpty =
        "The folder %1 holds no register data (DEP.hex, PLU.hex, RECYCLE.hex, FASTKEY.hex or "
        "SYSTEMSET.hex with content); nothing was changed.";
    QString sSDIgnored = "Files ignored (no file kind of the register): %1";
    // Four arguments; %3 is a multi-line list of sSDSettingChange lines.
    QString sSDReplaceSettings =
        "The SD card changes %1 register settings in %2:\n%3\nThe file as it is now is kept as %4. "
        "Load the card?";
    // Filled with "Address", "Update", "2" and "3", it reads: [Address] Update: "2" -> "3".
    QString sSDSettingChange = "[%1] %2: \"%3\" -> \"%4\"";
    QString sSDSettingsKept =
        "%1 register settings changed; the previous settings file is kept as %2";
    // A download item left out: the program holds nothing of the operator's for it.
    QString sNotSentNeverGiven = "%1 not sent: the table was never opened, typed or uploaded";
    QString sNotSentNoDepartment = "%1 not sent: no department has a name";
    QString sStagingNotSaved =
        "Warning: the copy of the transfer's data in %1 could not be saved (%2); it holds "
        "older data. The transfer itself is not affected.";
    // The known image of a register and the download of the changes alone.
    QString sKnownImageNotSaved =
        "Warning: what the program knows the register holds could not be saved (%1); a download "
        "of the changes needs an upload or a full download first.";
    QString sNoKnownImage =
        "Nothing is known of what the register on %1 holds: upload from it, or run a full "
        "download, first.";
    QString sRegisterNotAsKnown =
        "The register does not hold what the program knows of it: %1 differs. Nothing was sent. "
        "Upload from the register, or run a full download.";
    QString sChangesKnown =
        "%1 PLUs and %2 departments differ from what the register holds (known since %3)";
    QString sShowChanges = "Show changes";
    QString sSendOnlyChanges = "Send only the changes";
    // %1 counts the records sent and %2 the records that already matched.
    QString sRecordsSent = "%1 records sent, %2 already right";
    // Edit > Change prices...
    QString sPriceTooLarge = "the new price %1 is beyond 999999.99";
    QString sPriceSignChanges = "the new price would fall below zero";
    QString sPriceNoEnding = "the register keeps prices with %1 decimals: no price can end so";
    QString sPriceNoEndingBelow = "no price with this ending lies below %1";
    QString sCsvUpdateRefusedOne = "Nothing was changed: 1 line of %1 was refused.";
    // What a column takes, for a refused value.
    QString sAllowedName = "a name of at most %1 characters that no other PLU or department has";
    QString sAllowedBarcode = "a whole number above 0 of at most %1 digits";
    QString sAllowedNumber = "a number from %1 to %2 with at most %3 decimals";
    QString sAllowedWhole = "a whole number from %1 to %2";
    QString sCsvAllowed = "%1 (allowed: %2)";
    QString sPriceChangeSummary =
        "Prices that change: %1; that stay the same: %2; left alone (0.00 or below): %3";
    QString sPriceChangeRefused = "Rows that cannot take this change (nothing is changed): %1";
    QString sPriceChangeDone = "Prices changed: %1 (Edit > Undo takes them back)";
    // Three arguments: the handshake speed, the session speed, and the setting to change.
    QString sSpeedSwitchFailed =
        "The register answered the handshake at %1 baud, then nothing at the session speed of "
        "%2 baud it was asked to switch to: the speed switch failed (a device server or line "
        "fixed at one speed cannot follow it). Set %3 in SYSTEM.CFG.";
    QString sSessionSpeedBad = "%1 in SYSTEM.CFG: the session speed is %2";
    // Feedback of the window: a find without a match, a wrong password, what a
    // download sent and how far a broken one got, a refused cell of a paste
    // (its column and row come before it).
    QString sFindNotFound = "\"%1\" not found";
    QString sWrongPassword = "Wrong password";
    QString sItemsSent = "Sent to the register: %1";
    // Four PLU numbers. Filled with 1, 200, 201 and 500, it reads: PLUs 1–200 sent, 201–500 not
    // sent.
    QString sDownloadMix = "PLUs %1–%2 sent, %3–%4 not sent: the register holds a mix";
    QString sCsvRefusedOne = "Nothing was imported: 1 row of %1 was refused.";
    QString sCellNotAccepted = "\"%1\" is not accepted";
    QString sReportEmpty = "The PLU report is empty: the register has no PLU sales to report";
    QString sCellTooLong = "\"%1\" is longer than %2 characters";
    // The register list: Communication > Registers... and the register the
    // window's sessions talk to.
    QString sCommPortChoice = "Port of the Communication settings (%1)";
    QString sSessionsGoTo = "Register: %1";
    QString sRegisterChoiceGone =
        "%1 is no register of a usable list in SYSTEM.CFG any more; the sessions go to the port "
        "of the Communication settings (%2)";
    // Holds no blank, so with 3 it yields "Register3", which is letters and digits beginning with
    // a letter, as sRegNameChars requires.
    QString sNewRegisterName = "Register%1";
    QString sRegisterAnswered = "%1 answered: %2";
    QString sRegisterNotAnswered = "%1 did not pass the Test";
    QString sRegisterNeverReached = "never";
    QString sRegisterListRefused = "Not saved: the list needs mending first";
    // The window's download to several registers, and the transfer log.
    QString sLogNotWritten =
        "Warning: the transfer log could not be written (%1); this transfer is not in it";
    QString sMultiCaption = "Download to registers";
    QString sMultiRegisters = "Registers";
    QString sMultiGroups = "Groups (ticking one ticks its registers)";
    QString sMultiItems = "Items";
    QString sMultiStart = "Start";
    QString sMultiClose = "Close";
    // Seven column titles separated by "|".
    QString sMultiColumns = "Register|Progress|Result|Sent|Already right|Time|Detail";
    // Eight result words separated by "|", the second line continuing "not started".
    QString sMultiResults =
        "ok|failed|not sent|records refused|differs after verify|register changed|cancelled|not "
        "started";
    QString sMultiWaiting = "waiting";
    QString sMultiSummary = "%1 of %2 registers succeeded";
    QString sMultiNoRegisters =
        "No register is listed in [Registers] of %1 (Communication > Registers...)";
    QString sMultiNoneTicked = "Tick the registers to send to.";
    QString sMultiNoItems = "Tick the items to send.";
    // One session at a time on a line.
    QString sRegisterNamed = "Register %1";
    // The variant with the holder's process id; sLineBusyNoHolder covers the case where no id is
    // given.
    QString sLineBusy = "%1 is busy with another session (pid %2); nothing was done.";
    QString sLineBusyNoHolder = "%1 is busy with another session; nothing was done.";
    // What is wrong with the register list.
    QString sRegNameEmpty = "the name is empty";
    QString sRegNameTooLong = "the name is longer than %1 characters";
    QString sRegNameChars =
        "a name is made of letters A-Z, digits, _ . and - (and begins with a letter or a digit)";
    QString sRegNameAll = "\"all\" stands for every register and cannot be a name";
    QString sRegNoAddress = "no address (a COM number, a device or tcp://HOST:PORT)";
    QString sRegAddressComma = "an address holds no comma";
    QString sRegNotTcpAddress = "not an address tcp://HOST:PORT (PORT 1..65535)";
    // Names that differ only in letter case count as the same name.
    QString sRegNameTwice = "the name is given twice (names are the same in any case)";
    QString sRegNoAddressLine =
        "no address (NAME=ADDRESS: a COM number, a device or tcp://HOST:PORT)";
    QString sRegSpeed = "the session speed is %1 or %2";
    QString sRegGroupClash = "a register has that name too";
    QString sRegGroupTwice = "the group is given twice";
    QString sRegGroupEmpty = "the group names no register";
    QString sRegGroupNoMember = "no register %1 in [%2]";
    QString sRegNoRegister = "no register %1";
    QString sRegNameTaken = "%1: a register or group has that name already";
};

// The built-in English texts, for code that words a message without a program
// state at hand (the command line, tests).
const TMessageTexts &EnglishMessageTexts();

// A message that a language file may replace, under the key of section "String".
struct TLanguageKey {
    const char *Key;
    // Pointer to a field of TMessageTexts. For an object texts, texts.*Text is that field, so one
    // table serves the English set and every other copy alike.
    QString TMessageTexts::*Text;
};
// Returned by const reference, so callers read the table in place.
const std::vector<TLanguageKey> &MessageLanguageKeys();

// Title, default and typing limit of each column of a grid.
struct TGridTexts {
    // Indexed by column; Defaults and Limits use the same column index.
    QStringList Titles;
    QStringList Defaults;  // what an empty or reset cell receives (column 0 unused)
    QList<int> Limits;     // characters a cell accepts while typing
};

struct TSharedTexts {
    TSharedTexts();  // builds the locale-dependent defaults

    // Rebuilds "0.00" and "0.000" from the locale's decimal separator.
    void BuildDecimalDefaults();

    TMessageTexts MessageTexts;
    // The display names of the items a download or an upload can carry.
    QStringList DownloadItemNames;
    QStringList UploadItemNames;
    // The models' display names by model number: the model table's, which the
    // program state puts here (empty in texts made without one).
    QStringList ModelNames;
    // Column titles of the fast sale button editor of the journal models;
    // the last is the title of each code column, %1 its number.
    QStringList FastEJTitles;

    // One title, default and limit set each for the PLU, department, recycling and fast key grids,
    // plus Cars; the tariff grid keeps its titles, descriptions and limits in separate lists.
    TGridTexts PLU;
    TGridTexts Dept;
    TGridTexts Recy;
    TGridTexts Fast;
    QStringList TariffTitles;  // "Tariff", "Tax"
    QStringList TariffDes;     // "Tariff", "Start Fee", "Agree Price"
    QList<int> TariffLimits;
    TGridTexts Cars;

    QString PriceDefault;  // "0" + separator + "00"
    QString StockDefault;  // "0" + separator + "000"
};

// PLU grid columns.
enum TPLUColumn {
    // pcNo is 0 and each following enumerator is one more, so the columns run 0 to 10 and
    // PLUColumnCount is 11.
    pcNo = 0,
    pcBarcode,
    pcName,
    pcPrice,
    pcDept,
    pcStock,
    pcRecycle,
    pcQuantity,
    pcTotal,
    pcAlcohol,
    pcUpdate,
    PLUColumnCount
};
// Department grid columns.
enum TDeptColumn { dcNo = 0, dcName, dcTax, dcPrice, dcUpdate, DeptColumnCount };
