-- Global database of the user's settings, presets and hardware groups, version 9.
create table info (
  info_name text not null primary key,
  info_value text
)

create table preset (
  preset_id integer not null primary key autoincrement,
  preset_class text not null,
  preset_name text not null,
  preset_data text not null
)

create index i_preset1 on preset (preset_class)

create index i_preset2 on preset (preset_name)

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-1, 'Inline_Generic', 'Generic Inline', 'NumberPins=6' || char(13, 10) || 'CutSymbols=0123456789' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=6' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-2, 'Inline_Generic', 'American Padlock', 'NumberPins=5' || char(13, 10) || 'CutSymbols=12345678' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=5' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-3, 'Inline_Generic', 'Master Padlock', 'NumberPins=5' || char(13, 10) || 'CutSymbols=01234567' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=5' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-4, 'Inline_Generic', 'Weiser', 'NumberPins=6' || char(13, 10) || 'CutSymbols=0123456789' || char(13, 10) || 'DeepestFirstCut=9' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=6' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-5, 'Inline_Generic', 'Prolox Zero Lift', 'NumberPins=6' || char(13, 10) || 'CutSymbols=12345678' || char(13, 10) || 'DeepestFirstCut=8' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MaxAdjDiff=5' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-6, 'Inline_GenericIC', 'Generic Interchangeable Core', 'NumberPins=7' || char(13, 10) || 'CutSymbols=0123456789' || char(13, 10) || 'DeepestFirstCut=9' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=9' || char(13, 10) || 'ReverseBitting=yes' || char(13, 10) || 'MaxAlikeAdjCuts=4' || char(13, 10) || 'ICStackHeight=23')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-7, 'MCH_Matrix', 'M&C Holland - Matrix', 'NumberPins=5' || char(13, 10) || 'CutSymbols=1234567' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=3' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=4')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-8, 'MCH_Condor', 'M&C Holland - Condor', 'NumberPins=5' || char(13, 10) || 'CutSymbols=12345' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=7' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=4' || char(13, 10) || 'CylinderOrder=FEDCBAG')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-9, 'Inline_Generic', 'Sargent', 'NumberPins=6' || char(13, 10) || 'CutSymbols=1234567890' || char(13, 10) || 'DeepestFirstCut=9' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MaxAdjDiff=7' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-10, 'Inline_7x7', '7x7', 'NumberPins=7' || char(13, 10) || 'CutSymbols=123456' || char(13, 10) || 'DeepestFirstCut=6' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=6' || char(13, 10) || 'ReverseBitting=no')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-11, 'MotturaC28', 'Mottura C28', 'NumberPins=5' || char(13, 10) || 'CutSymbols=0123456' || char(13, 10) || 'DeepestFirstCut=7' || char(13, 10) || 'MinCutDiff=2' || char(13, 10) || 'MinPinSize=2' || char(13, 10) || 'MaxAdjDiff=6' || char(13, 10) || 'ReverseBitting=no' || char(13, 10) || 'MaxAlikeAdjCuts=4')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-12, 'MRGroup_E5000', 'MR Group - E5000', 'ReverseBitting=no' || char(13, 10) || 'axis_Inline=ChamberCount=6,CutSymbols=12345,DeepestFirstCut=5,MinCutDiff=2,MinPinSize=2,MaxAdjDiff=5' || char(13, 10) || 'axis_TopPins=NumberPins=3')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-13, 'MRGroup_E1000', 'MR Group - E1000', 'ReverseBitting=no' || char(13, 10) || 'axis_Inline=ChamberCount=6,CutSymbols=12345678,DeepestFirstCut=5,MinCutDiff=2,MinPinSize=2,MaxAdjDiff=6' || char(13, 10) || 'axis_Profile=Ok')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-14, 'MCH_CondorProfile', 'M&C Holland - Condor Profile', 'ReverseBitting=no' || char(13, 10) || 'axis_MCH_Snake=ChamberCount=5' || char(13, 10) || 'axis_Inline=ChamberCount=5,CutSymbols=12345,DeepestFirstCut=5,MinCutDiff=1,MinPinSize=2,MaxAdjDiff=5,MaxAlikeAdjCuts=4' || char(13, 10) || 'axis_TopPins=NumberPins=5' || char(13, 10) || 'axis_Profile=ChamberCount=0')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-15, 'MCH_Matrix6Chamber', 'M&C Holland - Matrix 6 Chamber', 'ReverseBitting=no' || char(13, 10) || 'axis_Inline=ChamberCount=6,CutSymbols=12345,DeepestFirstCut=5,MinCutDiff=1,MinPinSize=1,MaxAdjDiff=5,MaxAlikeAdjCuts=4')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-16, 'MCH_Cobra', 'M&C Holland - Cobra', 'ReverseBitting=no' || char(13, 10) || 'axis_Inline=ChamberCount=6,CutSymbols=12345,DeepestFirstCut=5,MinCutDiff=1,MinPinSize=1,MaxAdjDiff=5,MaxAlikeAdjCuts=4' || char(13, 10) || 'axis_Profile=ChamberCount=0')

insert into preset (preset_id, preset_class, preset_name, preset_data) values (-17, 'UltionWXM', 'Ultion WXM', 'ReverseBitting=no' || char(13, 10) || 'SkipChambers=nnnnnnn' || char(13, 10) || 'RandomTopPins=no' || char(13, 10) || 'ChamberOrder=GFEDBAC' || char(13, 10) || 'axis_Inline=ChamberCount=6,CutSymbols=12345678,DeepestFirstCut=8,MinCutDiff=2,MinPinSize=2,MaxAdjDiff=5,NoNumber1Cut=1' || char(13, 10) || 'axis_TopPins=NumberPins=5')

create table hardware (
  hardware_id integer not null primary key autoincrement,
  is_lock integer not null,
  part_nr text,
  description text,
  aux text
)

create index i_hardware1 on hardware (is_lock)

create index i_hardware2 on hardware (part_nr)

create index i_hardware3 on hardware (description)

create table hardware_group (
  hardware_group_id integer not null primary key autoincrement,
  hardware_group_name text not null,
  hardware_group_txt text not null
)

create index i_hardware_group1 on hardware_group (hardware_group_name)

insert into info (info_name, info_value) values ('DatabaseVersion', '9')
