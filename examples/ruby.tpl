rem $, frame #
if exist $#.tga goto skip#
call render $.vue # $#.tga
:skip#
