#pragma once
// The finder's resources: its icon, its dialog and the About box, with the
// dialog's control numbers.

#define IconCavrel 1
#define DialogFinder 100
#define DialogAbout 101

#define IdSet 1000
#define IdBaudrate 1001
#define IdMac 1002
#define IdSearchAgain 1003
#define IdUnitList 1004
#define IdTrapMode 1005
#define IdAdvanced 1006
#define IdAdvancedGroup 1007
#define IdTftpFile 1009
#define IdBootDelay 1010
#define IdBootToApplication 1011
#define IdMonitorPort 1012
#define IdBasic 1013
#define IdIp 1037
#define IdNetworkMask 1038
#define IdGateway 1039
#define IdDns 1040
#define IdTftpServer 1041
#define IdLaunchWebpage 1042
#define IdListFull 1043
#define IdAdvancedLabel 1050
#define IdAdvancedLast 1059
#define IdAboutVersion 1100
