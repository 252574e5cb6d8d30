rem $, frame #
if exist $#.tga goto skip#
render $.vue # $#.tga
:skip#
