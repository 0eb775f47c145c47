/*
 * Holds the program's shared texts: a table tying each message key string to a member of
 * TMessageTexts, one default-constructed TMessageTexts, and TSharedTexts, which fills the item
 * names and the column titles, limits and defaults of the PLU, department, recycling, fast-key,
 * tariff and car tables. The key table and the default texts are function-local statics, built on
 * first call and kept until exit. The defaults follow the locale's decimal separator at the moment
 * they are built.
 */
#include "sharedtexts.h"

#include "helpers.h"

// Each entry pairs a key string with a pointer to a TMessageTexts member. Keys often differ from
// member names, for example "sPLUPrcieNovalid" with sPLUPriceInvalid and "sExistFile" with
// sFileMissing, so a member can be renamed without touching its key.
const std::vector<TLanguageKey> &MessageLanguageKeys() {
    using M = TMessageTexts;
    // Built once on first call; C++ runs this initialization once even when threads race to it,
    // and every later call returns the same vector.
    static const std::vector<TLanguageKey> keys = {
        {"sPassword", &M::sPassword},
        {"Disconnect", &M::Disconnect},
        {"sCheckEcrTips", &M::sCheckRegisterStatus},
        {"ReportNotClear", &M::sReportNotCleared},
        {"Download", &M::Download},
        {"Upload", &M::Upload},
        {"sPLUDepIDNovalid", &M::sPLUDeptInvalid},
        {"sPLUStockNovalid", &M::sPLUStockInvalid},
        {"sPLUPrcieNovalid", &M::sPLUPriceInvalid},
        {"sPLURecycleNovalid", &M::sPLURecycleInvalid},
        {"sTaxNovalid", &M::sTaxInvalid},
        {"sPLUNameRepeat", &M::sPLUNameRepeat},
        {"sInputDataError", &M::sInputDataError},
        {"sPLUBCodeRepeat", &M::sPLUBarcodeRepeat},
        {"sDeptNameRepeat", &M::sDeptNameRepeat},
        {"sPLUDeptNameRepeat", &M::sPLUDeptNameRepeat},
        {"sDeptPLUNameRepeat", &M::sDeptPLUNameRepeat},
        {"sDepPrcieNovalid", &M::sDeptPriceInvalid},
        {"sRangeError", &M::sRangeError},
        {"sTaxError", &M::sTaxEmpty},
        {"sEmptyError", &M::sDeptEmpty},
        {"sReportNotClear2", &M::sPLUReportNotCleared},
        {"sEcrError", &M::sRegisterOnSale},
        {"sFileNotSaved", &M::sFileNotSaved},
        {"sInvalidFile", &M::sInvalidFile},
        {"sExistFile", &M::sFileMissing},
        {"sDownloadProgram", &M::sDownloadProgram},
        {"sDownloadProgramError", &M::sDownloadProgramError},
        {"sWait1s", &M::sWaitOneSecond},
        {"sReceiveData", &M::sReceiveData},
        {"sUploadDataRange", &M::sUploadDataRange},
        {"sError", &M::sError},
        {"sUploadReport", &M::sUploadReport},
        {"sPswERROR", &M::sPasswordLength},
        {"sTest", &M::sTesting},
        {"sTestOK", &M::sRegisterFound},
        {"sTestERROR", &M::sNoRegisterFound},
        {"sApply", &M::sApplyFoundPort},
        {"sOpenPortError", &M::sOpenPortError},
        {"sOpenportMessage", &M::sOpenPortAdvice},
        {"sBadPriceDecimals", &M::sBadPriceDecimals},
        {"sModelNotStored", &M::sModelNotStored},
        {"sTraceNotOpened", &M::sTraceNotOpened},
        {"sSettingsNotSaved", &M::sSettingsNotSaved},
        {"sNoAnswer", &M::sNoAnswer},
        {"sCellDoesNotFit", &M::sCellDoesNotFit},
        {"sOpenNoDevice", &M::sOpenNoDevice},
        {"sOpenCannot", &M::sOpenCannot},
        {"sOpenAdvicePermission", &M::sOpenAdvicePermission},
        {"sOpenAdviceBusy", &M::sOpenAdviceBusy},
        {"sOpenAdviceNotFound", &M::sOpenAdviceNotFound},
        {"sOpenAdviceTcpAddress", &M::sOpenAdviceTcpAddress},
        {"sOpenAdviceUnknownHost", &M::sOpenAdviceUnknownHost},
        {"sOpenAdviceRefused", &M::sOpenAdviceRefused},
        {"sOpenAdviceNoReply", &M::sOpenAdviceNoReply},
        {"sDepDefName", &M::sDeptDefaultName},
        {"sCheckEcrTypes", &M::sRegisterTypeWrong},
        {"sCsvNoHeader", &M::sCsvNoHeader},
        {"sCsvTooLarge", &M::sCsvTooLarge},
        {"sCsvNoRow", &M::sCsvNoRow},
        {"sCsvRowTwice", &M::sCsvRowTwice},
        {"sCsvTooLong", &M::sCsvTooLong},
        {"sCsvNotAccepted", &M::sCsvNotAccepted},
        {"sCsvNotPrintable", &M::sCsvNotPrintable},
        {"sCsvLine", &M::sCsvLine},
        {"sCsvRefused", &M::sCsvRefused},
        {"sCsvIgnored", &M::sCsvIgnored},
        {"sCsvImported", &M::sCsvImported},
        {"sCsvExported", &M::sCsvExported},
        {"sFileNotRead", &M::sFileNotRead},
        {"sLogoNotRead", &M::sLogoNotRead},
        {"sLogoTooTall", &M::sLogoTooTall},
        {"sLogoNotSaved", &M::sLogoNotSaved},
        {"sSDSystemSetTooLong", &M::sSDSystemSetTooLong},
        {"sProgramFileShort", &M::sProgramFileShort},
        {"sUpdateBeyondEnd", &M::sUpdateBeyondEnd},
        {"sUpdateTooLow", &M::sUpdateTooLow},
        {"sProgramTooLarge", &M::sProgramTooLarge},
        {"sProgramConfirm", &M::sProgramConfirm},
        {"sDumpNotSaved", &M::sDumpNotSaved},
        {"sListingIsIn", &M::sListingIsIn},
        {"sSecretBroken", &M::sSecretBroken},
        {"sConnect", &M::sConnect},
        {"sPackagePriceNovalid", &M::sPackagePriceInvalid},
        {"sPLUNameEmpty", &M::sPLUNameEmpty},
        {"sPLUBCodeEmpty", &M::sPLUBarcodeEmpty},
        {"sRegisterOn", &M::sRegisterOn},
        {"sPLUSentOne", &M::sPLUSentOne},
        {"sPLUSent", &M::sPLUSent},
        {"sNoneRefused", &M::sNoneRefused},
        {"sRefusedRows", &M::sRefusedRows},
        {"sBackupFailed", &M::sBackupFailed},
        {"sBackupIn", &M::sBackupIn},
        {"sVerifyNotRead", &M::sVerifyNotRead},
        {"sRecordsVerified", &M::sRecordsVerified},
        {"sRecordsDiffer", &M::sRecordsDiffer},
        {"sRecordsStillDiffer", &M::sRecordsStillDiffer},
        {"sRestoreConfirm", &M::sRestoreConfirm},
        {"sBackupSent", &M::sBackupSent},
        {"sSessionBrokeOff", &M::sSessionBrokeOff},
        {"sSessionRefused", &M::sSessionRefused},
        {"sSessionCancelled", &M::sSessionCancelled},
        {"sSessionPCSide", &M::sSessionPCSide},
        {"sSessionStart", &M::sSessionStart},
        {"sSessionProgress", &M::sSessionProgress},
        {"sSessionNoneAcknowledged", &M::sSessionNoneAcknowledged},
        {"sSessionItemsDone", &M::sSessionItemsDone},
        {"sChooseBackup", &M::sChooseBackup},
        {"sNoBackup", &M::sNoBackup},
        {"sClearsPLUs", &M::sClearsPLUs},
        {"sLogoSent", &M::sLogoSent},
        {"sLogoSizeOne", &M::sLogoSizeOne},
        {"sLogoSize", &M::sLogoSize},
        {"sSDLoaded", &M::sSDLoaded},
        {"sSDFolderCaption", &M::sSDFolderCaption},
        {"sFilterPLU", &M::sFilterPLU},
        {"sFilterText", &M::sFilterText},
        {"sFilterCsvOpen", &M::sFilterCsvOpen},
        {"sFilterCsvSave", &M::sFilterCsvSave},
        {"sFilterBinary", &M::sFilterBinary},
        {"sFilterBmp", &M::sFilterBmp},
        {"sFilterHex", &M::sFilterHex},
        {"sFilterPicture", &M::sFilterPicture},
        {"sFilterSDCard", &M::sFilterSDCard},
        {"sNoPrinter", &M::sNoPrinter},
        {"sPrinterFailed", &M::sPrinterFailed},
        {"sPassWordBox", &M::sPasswordBox},
        {"sServicePasswordName", &M::sServicePasswordName},
        {"sAccessCodeName", &M::sAccessCodeName},
        {"sSecretWrong", &M::sSecretWrong},
        {"sSecretUnusable", &M::sSecretUnusable},
        {"sSecretRepeat", &M::sSecretRepeat},
        {"sSecretNotSaved", &M::sSecretNotSaved},
        {"sBuild", &M::sBuild},
        {"sVersion", &M::sVersion},
        {"sCannotSave", &M::sCannotSave},
        {"sCannotRead", &M::sCannotRead},
        {"sIsFolder", &M::sIsFolder},
        {"sCsvCellRefused", &M::sCsvCellRefused},
        {"sFolderNotMade", &M::sFolderNotMade},
        {"sBackupNothing", &M::sBackupNothing},
        {"sBackupNotRead", &M::sBackupNotRead},
        {"sBackupNotWritten", &M::sBackupNotWritten},
        {"sBackupNoDescription", &M::sBackupNoDescription},
        {"sBackupNotOurs", &M::sBackupNotOurs},
        {"sBackupOtherModel", &M::sBackupOtherModel},
        {"sVerifyDepartment", &M::sVerifyDepartment},
        {"sVerifyRecycling", &M::sVerifyRecycling},
        {"sVerifyParameter", &M::sVerifyParameter},
        {"sVerifyFastKeys", &M::sVerifyFastKeys},
        {"sVerifyRecord", &M::sVerifyRecord},
        {"sVerifyByte", &M::sVerifyByte},
        {"sVerifyKey", &M::sVerifyKey},
        {"sTariffItem", &M::sTariffItem},
        {"sCarsItem", &M::sCarsItem},
        {"sItemNotSendable", &M::sItemNotSendable},
        {"sItemNotReadable", &M::sItemNotReadable},
        {"sParametersNotSaved", &M::sParametersNotSaved},
        {"sDumpBasePage", &M::sDumpBasePage},
        {"sDumpPageCount", &M::sDumpPageCount},
        {"sDumpArea", &M::sDumpArea},
        {"sNoRegularFile", &M::sNoRegularFile},
        {"sProgramStartWord", &M::sProgramStartWord},
        {"sProgramVectorIndex", &M::sProgramVectorIndex},
        {"sProgramVectorEntry", &M::sProgramVectorEntry},
        {"sSecretEmpty", &M::sSecretEmpty},
        {"sSecretBlankEnds", &M::sSecretBlankEnds},
        {"sNoSuchFolder", &M::sNoSuchFolder},
        {"sLogoTooLarge", &M::sLogoTooLarge},
        {"sTcpNotAddress", &M::sTcpNotAddress},
        {"sTcpNoConnection", &M::sTcpNoConnection},
        {"sLanguageFileTooLarge", &M::sLanguageFileTooLarge},
        {"sPortNotSaved", &M::sPortNotSaved},
        {"sAsComNumber", &M::sAsComNumber},
        {"sTcpDeviceInfo", &M::sTcpDeviceInfo},
        {"sStagingNotSaved", &M::sStagingNotSaved},
    };
    return keys;
}

// A TMessageTexts made by its default constructor, so its texts are whatever its members are
// initialized to.
const TMessageTexts &EnglishMessageTexts() {
    // One instance for the program's life, made on first call; callers get a const reference and
    // cannot change it.
    static const TMessageTexts english;
    return english;
}

// Every list is assigned from literals; apart from the locale read by BuildDecimalDefaults nothing
// outside is consulted.
TSharedTexts::TSharedTexts() {
    // Ten names; UploadItemNames below reuses five of these spellings exactly: PLU, department,
    // recycling, parameter and FastSaleButton.
    DownloadItemNames = {"PLU",     "department",     "recycling",    "parameter", "VAT",
                         "Message", "FastSaleButton", "Service Info", "Head Logo", "Tail Logo"};
    UploadItemNames = {"PLU", "department", "recycling", "parameter", "FastSaleButton"};
    // "Barcode%1" keeps its placeholder for a later QString::arg or Fill, which turns it into, for
    // example, "Barcode1"; the other three titles have none.
    FastEJTitles = {"DepNo", "KeyType", "Sign", "Barcode%1"};

    // Eleven titles; PLU.Limits and PLU.Defaults hold one value per title in the same order, so
    // title i goes with Limits[i] and Defaults[i].
    PLU.Titles = {"NO.",     "Barcode",  "Name",  "Unit price", "Department", "Stocks",
                  "Recycle", "Quantity", "Total", "Alkohol",    "Update"};
    // By position: "NO." 5, "Barcode" 13, "Name" 24, "Unit price" 9, "Department" 1, "Stocks" 10,
    // "Recycle" 3, "Quantity" and "Total" 10, "Alkohol" 30, "Update" 1.
    PLU.Limits = {5, 13, 24, 9, 1, 10, 3, 10, 10, 30, 1};
    Dept.Titles = {"NO.", "Name", "Tax", "Unit price", "Update"};
    // Five limits for five titles: "Name" 24 and "Unit price" 9 as in the PLU table, "Tax" and
    // "Update" 1.
    Dept.Limits = {1, 24, 1, 9, 1};
    Recy.Titles = {"No.", "Package price"};
    // "Package price" gets the same 9 as the unit prices.
    Recy.Limits = {3, 9};
    Fast.Titles = {"Dept. No.", "Barcode", "Sign"};
    Fast.Limits = {1, 13, 1};
    // TariffTitles and TariffLimits have two entries each; TariffDes is a separate list of three
    // descriptions with no limits of its own.
    TariffTitles = {"Tariff", "Tax"};
    TariffDes = {"Tariff", "Start Fee", "Agree Price"};
    TariffLimits = {1, 1};
    Cars.Titles = {"NO.", "CAR ID", "CAR NO."};
    Cars.Limits = {10, 10};
    // Called only after the titles exist, since its defaults are laid out by the same column
    // positions.
    BuildDecimalDefaults();
}

// Overwrites all five default values on each call, so calling it again after the locale changes
// picks up the new separator; titles and limits stay untouched.
void TSharedTexts::BuildDecimalDefaults() {
    // Read once and used for both defaults, so the price and stock forms always share one
    // separator.
    const QChar sep = DecimalSeparator();
    // With '.' this gives "0.00", with ',' "0,00".
    PriceDefault = QString("0") + sep + "00";
    // Three places for stock: "0.000" or "0,000".
    StockDefault = QString("0") + sep + "000";
    // Laid out by the PLU titles: "Unit price" (index 3) gets PriceDefault, "Stocks" (5)
    // StockDefault, "Recycle", "Quantity", "Total" and "Alkohol" (6 to 9) "0", the rest an empty
    // text.
    PLU.Defaults = {QString(), QString(), QString(), PriceDefault, QString(), StockDefault,
                    "0",       "0",       "0",       "0",          QString()};
    // Only "Unit price", index 3 of the five department titles, has a default.
    Dept.Defaults = {QString(), QString(), QString(), PriceDefault, QString()};
    // "Package price", the second recycling column, defaults to the price form.
    Recy.Defaults = {QString(), PriceDefault};
}
